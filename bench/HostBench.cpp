#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Platform/NativeBridge.h"
#include "Platform/Utf8.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace {
const std::string kShare =
    "超シュールケ\u3099ームw「ヌプカ」何mまて\u3099棒に当たらす\u3099に進める？\n#ミレロ #Mirelo #ヌプカ\n"
    "https://play.google.com/store/apps/details?id=com.vexmond.ringwire";

void useTempWritableFolder() {
    auto dir = std::filesystem::temp_directory_path() / "ringwire-host-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::FileUtils::getInstance()->setWritablePath(dir.string());
    engine::setLogQuiet(true);
    DesktopHost::install();
}
}  // namespace

// What a share text costs on its way to a Java string.
static void BM_Utf8ToUtf16(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(utf8::toUtf16(kShare));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kShare.size()));
}
BENCHMARK(BM_Utf8ToUtf16);

static void BM_ShareUrl(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DesktopHost::shareUrl(kShare));
}
BENCHMARK(BM_ShareUrl);

// One bridge call on the desktop as the game loop pays for it: the JSON record appended to
// host-calls.jsonl (open, write, close) and the service (here none).
static void BM_DesktopBridgeCall(benchmark::State& state) {
    useTempWritableFolder();
    for (auto _ : state) onSceneEnter(GameSceneCode::Game);
}
BENCHMARK(BM_DesktopBridgeCall);

// The analytics report of every button: the record and a line appended to analytics.log.
static void BM_DesktopAnalyticsEvent(benchmark::State& state) {
    useTempWritableFolder();
    for (auto _ : state) reportFlurryWithEvent("T_HELP");
}
BENCHMARK(BM_DesktopAnalyticsEvent);
