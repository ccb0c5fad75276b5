#include <cstdio>
#include <string>
#include <vector>

#include "Game/Autopilot.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Platform/GameApp.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/desktop/DesktopPlayer.h"
#include "engine/resources/FileUtils.h"

namespace {
bool g_autoplay = false;
bool g_replaying = false;
std::string g_replayFile;
// Steps the result screen of a watched replay stays up before a headless player exits.
const int kResultSteps = 30;
// Headless, a replay runs until its result screen (an hour of steps at most).
const long kReplayFrames = 60L * 3600;

const std::string& command() {
    static const std::string name = GameApp::platformConfig().command;
    return name;
}

std::vector<engine::desktop::PlayerFlag> gameFlags() {
    return {{"--autoplay", "let the autopilot play", &g_autoplay},
            {"--replay", "play a recorded run back to its result screen (headless: then exit)", &g_replaying,
             &g_replayFile, "FILE"}};
}

// The desktop player's game: with --autoplay the autopilot plays run after run; with --replay
// a recorded run plays back.
class DesktopGameApp : public GameApp {
public:
    explicit DesktopGameApp(const Replay* replay) : replay(replay) {}

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (g_autoplay) Autopilot::install();
        if (ok && replay) {
            watching = ReplayRun::create(*replay);
            const bool headless = engine::desktop::currentOptions().headless;
            watching->setOnFinished([this, headless] {
                std::printf("%s\n", watching->summary().c_str());
                std::fflush(stdout);
                if (!headless) return;
                engine::Director::getInstance()->getScheduler()->schedule(
                    [](float) { engine::Director::getInstance()->end(); }, watching.get(), 0, 0, kResultSteps / 60.0f,
                    "replay-exit");
            });
            watching->start();
        }
        return ok;
    }
    // Nothing to compare while the run has not ended (--frames stopped it first).
    bool replayEndedAsRecorded() const {
        return !watching || !watching->getIsFinished() || watching->getIsAsRecorded();
    }

private:
    const Replay* replay;
    engine::RefPtr<ReplayRun> watching;
};

// --replay is read here, before the player opens anything, so that a file that cannot be played
// stops it with a clear message. Headless, the replay's own frame size is used unless --size is
// given: the world is laid out on the visible height, and the same layout plays the same run.
bool prepareReplay(std::vector<std::string>& args, Replay& replay) {
    engine::desktop::PlayerOptions o;
    std::string error;
    if (!engine::desktop::parsePlayerOptions(args, o, error, gameFlags()) || !g_replaying) return true;
    if (!Replay::load(g_replayFile, replay, error)) {
        std::fprintf(stderr, "%s: %s\n", command().c_str(), error.c_str());
        return false;
    }
    auto* files = engine::FileUtils::getInstance();
    if (!o.resourceDir.empty()) files->setResourceRoot(o.resourceDir);
    files->setSearchPaths(GameApp::searchPaths());
    const std::string refusal = replay.whyNotPlayable();
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", command().c_str(), g_replayFile.c_str(), refusal.c_str());
        return false;
    }
    if (!o.headless) return true;
    if (o.width == 0 && replay.screenWidth > 0) {
        args.push_back("--size");
        args.push_back(std::to_string(replay.screenWidth) + "x" + std::to_string(replay.screenHeight));
    }
    if (o.frames < 0) {
        args.push_back("--frames");
        args.push_back(std::to_string(kReplayFrames));
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    engine::logDebugTag("main", "starting the game");
    std::vector<std::string> args(argv, argv + argc);
    std::vector<std::string> options(args.begin() + 1, args.end());
    Replay replay;
    if (!prepareReplay(options, replay)) return 1;
    const bool replaying = g_replaying;
    options.insert(options.begin(), args[0]);
    std::vector<char*> av;
    for (std::string& s : options) av.push_back(s.data());
    av.push_back(nullptr);

    DesktopHost::install();
    DesktopGameApp app(replaying ? &replay : nullptr);
    engine::desktop::PlayerConfig config{GameApp::platformConfig(), gameFlags(), RINGWIRE_VERSION};
    int rc = engine::desktop::runPlayer(app, config, static_cast<int>(options.size()), av.data());
    // A replay that this game plays differently is a fault worth an exit status.
    return rc == 0 && !app.replayEndedAsRecorded() ? 3 : rc;
}
