/*
 * Times four engine services in isolation: parsing a generated course map, parsing a sprite
 * sheet's property list, flushing settings to disk, and starting and stopping a sound effect. The
 * functions share no data of their own, but they set up process-wide state such as search paths,
 * the writable path and the settings and audio singletons, so each prepares what it needs before
 * its timed loop. Input text is built or read ahead of that loop, which keeps file reading out of
 * the parser figures.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/GameApp.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TmxMap.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {
void useGameSearchPaths() {
    setLogQuiet(true);
    FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
}

// A course file of the game's shape: `pieces` polylines of 12 points in four groups.
std::string courseXml(int pieces) {
    std::string xml =
        "<map version=\"1.8\" width=\"20\" height=\"30\" tilewidth=\"32\" tileheight=\"32\"><properties>"
        "<property name=\"BlinkCount\" type=\"int\" value=\"3\"/>"
        "<property name=\"DefaultLineWidth\" type=\"float\" value=\"20\"/></properties>";
    for (int g = 0; g < 4; ++g) {
        xml += "<objectgroup name=\"level" + std::to_string(g) + "\">";
        // Integer division: 40 pieces give ten in each group, and 42 also give ten, so the total
        // is rounded down to a multiple of four.
        for (int i = 0; i < pieces / 4; ++i) {
            xml += "<object id=\"" + std::to_string(g * 1000 + i) +
                   "\" x=\"12.5\" y=\"480\"><properties>"
                   "<property name=\"scale\" type=\"float\" value=\"0.3\"/></properties><polyline points=\"0,0";
            // The point 0,0 is already written, so p runs from 1 to 11 to make twelve. For p = 3
            // the y is 111 - 100, written as 11.5; for p = 6 it is 22 - 100, written as -78.5.
            for (int p = 1; p < 12; ++p)
                xml += " " + std::to_string(p * 64) + "," + std::to_string((p * 37) % 200 - 100) + ".5";
            xml += "\"/></object>";
        }
        xml += "</objectgroup>";
    }
    return xml + "</map>";
}
}  // namespace

// Reading the course file once per run.
static void BM_TmxCourse(benchmark::State& state) {
    std::string xml = courseXml(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TmxMap::createWithXml(xml));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_TmxCourse)->Arg(40)->Arg(400);

// A sprite sheet's property list, as each screen loads its own.
static void BM_PropertyListSpriteSheet(benchmark::State& state) {
    useGameSearchPaths();
    std::string text;
    if (!FileUtils::getInstance()->readFile("main_gameimage.plist", text)) {
        state.SkipWithError("main_gameimage.plist not found under the resource root");
        return;
    }
    for (auto _ : state) {
        // The value and error are new in each pass, so building and destroying the parsed tree is
        // part of the time.
        Value v;
        std::string error;
        benchmark::DoNotOptimize(parsePropertyList(text, v, error));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PropertyListSpriteSheet);

// One durable flush of a store of the game's size (a score set writes and flushes at once).
static void BM_SettingsFlush(benchmark::State& state) {
    setLogQuiet(true);
    auto dir = std::filesystem::temp_directory_path() / "ringwire-bench-settings";
    FileUtils::getInstance()->setWritablePath(dir.string());
    // The reset comes after the path is set, so the instance fetched next is created with the
    // scratch folder in place.
    SettingsStore::resetInstance();
    SettingsStore* s = SettingsStore::getInstance();
    for (int i = 0; i < 12; ++i) s->setIntegerForKey("Vexmond_BestScore_Point_" + std::to_string(i), i * 1000);
    s->setBoolForKey("sound_state", false);
    int n = 0;
    for (auto _ : state) {
        // A new count each pass means that no flush is handed the same values as the one before.
        s->setIntegerForKey("Vexmond_PlayCount", ++n);
        if (!s->flush()) state.SkipWithError("flush failed");
    }
    SettingsStore::resetInstance();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsFlush)->Unit(benchmark::kMicrosecond);

// The main thread's share of a tap's sound: start an effect and stop it (dummy driver).
static void BM_PlayEffect(benchmark::State& state) {
    useGameSearchPaths();
    // The final 0 keeps a driver already chosen in the environment. It has to be set before the
    // audio engine is first fetched, because SDL reads it when audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioEngine* audio = AudioEngine::getInstance();
    audio->preloadEffect("SE_Jump.mp3");
    if (!audio->hasDevice()) {
        state.SkipWithError("no audio device");
        return;
    }
    // The id returned by playEffect goes straight to stopEffect, so effects do not pile up over
    // the iterations.
    for (auto _ : state) audio->stopEffect(audio->playEffect("SE_Jump.mp3"));
    AudioEngine::shutdown();
}
BENCHMARK(BM_PlayEffect);
