#include <cstdio>
#include <string>
#include <vector>

#include "Game/Autopilot.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "GameApp.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/desktop/DesktopPlayer.h"
#include "engine/resources/FileUtils.h"

namespace {
// Steps the result screen of a watched replay stays up before a headless player exits.
const int kResultSteps = 30;

// The desktop player's game: with --autoplay the autopilot plays run after run; with --replay
// a recorded run plays back.
class DesktopGameApp : public GameApp {
public:
    explicit DesktopGameApp(const Replay* replay) : replay(replay) {}

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        const engine::desktop::PlayerOptions& o = engine::desktop::currentOptions();
        if (o.autoplay) Autopilot::install();
        if (ok && replay) {
            watching = ReplayRun::create(*replay);
            const bool headless = o.headless;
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
bool prepareReplay(std::vector<std::string>& args, Replay& replay, bool& wanted) {
    engine::desktop::PlayerOptions o;
    std::string error;
    wanted = false;
    if (!engine::desktop::parsePlayerOptions(args, o, error) || o.replay.empty()) return true;
    wanted = true;
    if (!Replay::load(o.replay, replay, error)) {
        std::fprintf(stderr, "player: %s\n", error.c_str());
        return false;
    }
    auto* files = engine::FileUtils::getInstance();
    if (!o.resourceDir.empty()) files->setResourceRoot(o.resourceDir);
    files->setSearchPaths(GameApp::searchPaths());
    const std::string refusal = replay.whyNotPlayable();
    if (!refusal.empty()) {
        std::fprintf(stderr, "player: %s: %s\n", o.replay.c_str(), refusal.c_str());
        return false;
    }
    if (o.headless && o.width == 0 && replay.screenWidth > 0) {
        args.push_back("--size");
        args.push_back(std::to_string(replay.screenWidth) + "x" + std::to_string(replay.screenHeight));
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    std::vector<std::string> args(argv, argv + argc);
    std::vector<std::string> options(args.begin() + 1, args.end());
    Replay replay;
    bool replaying = false;
    if (!prepareReplay(options, replay, replaying)) return 1;
    options.insert(options.begin(), args[0]);
    std::vector<char*> av;
    for (std::string& s : options) av.push_back(s.data());
    av.push_back(nullptr);

    DesktopGameApp app(replaying ? &replay : nullptr);
    int rc = engine::desktop::runPlayer(app, static_cast<int>(options.size()), av.data());
    // A replay that this game plays differently is a fault worth an exit status.
    return rc == 0 && !app.replayEndedAsRecorded() ? 3 : rc;
}
