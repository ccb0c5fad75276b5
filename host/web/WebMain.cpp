// The game's entry in the web page. The page passes the options of its address as arguments:
// "?autoplay" is the desktop's --autoplay; "?autoplay=clumsy" a pilot that plays each run as a
// clumsy player would (late, and off by about 70 ms), so it soon dies, and leaves the screens'
// buttons to the player. Runs are played for the world ranking of the service at the page's own
// origin ("?leaderboard=URL" names another, "?leaderboard=off" none; where no service answers,
// the game plays as without one); "?daily" plays the day's course; "?watch=RUN" plays a ranked
// run from the service, "?watch=ADDRESS" a replay file. The resources are the package the page
// preloads.
#include <cstdio>
#include <string>

#include "Game/Autopilot.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Platform/GameApp.h"
#include "Platform/NativeBridge.h"
#include "engine/base/Log.h"
#include "engine/platform/web/WebPlatform.h"
#include "web/WebHost.h"

namespace {
bool isRunNumber(const std::string& s) {
    return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos;
}

class WebGameApp : public GameApp {
public:
    bool autoplay = false, daily = false;
    AutopilotSkill skill{.playAgain = true};
    std::string leaderboard, watch;

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (autoplay) Autopilot::install(skill);
        if (!ok) return ok;
        // Watching changes nothing: no player, no ticket.
        if (!watch.empty()) {
            startWatching();
        } else if (leaderboard != "off") {
            WebHost::getInstance()->setLeaderboard(service(), daily ? "daily" : "normal");
            WebHost::getInstance()->onSceneEnter(static_cast<int32_t>(GameSceneCode::Title));
        }
        return ok;
    }

private:
    std::string service() const {
        return leaderboard.empty() || leaderboard == "off" ? WebHost::pageOrigin() : leaderboard;
    }

    void startWatching() {
        const bool address = watch.rfind("https://", 0) == 0 || watch.rfind("http://", 0) == 0 || watch[0] == '/';
        if (!isRunNumber(watch) && !address) {
            engine::log("watch: \"%s\" is neither a run's number nor a replay's address", watch.c_str());
            return;
        }
        const std::string url = address ? watch : service() + "/api/v1/runs/" + watch + "/replay";
        WebHost::getInstance()->fetch(url, [this, url](const RankingResponse& r) {
            Replay replay;
            std::string error;
            if (r.status != 200) {
                engine::log("watch: %s answered %d; nothing to play", url.c_str(), r.status);
            } else if (!Replay::parse(r.body, replay, error)) {
                engine::log("watch: %s is no replay: %s", url.c_str(), error.c_str());
            } else if (std::string why = replay.whyNotPlayable(); !why.empty()) {
                engine::log("watch: %s", why.c_str());
            } else {
                watching = ReplayRun::create(replay);
                watching->setOnFinished([this] {
                    std::printf("%s\n", watching->summary().c_str());
                    std::fflush(stdout);
                });
                watching->start();
            }
        });
    }

    engine::RefPtr<ReplayRun> watching;
};
}  // namespace

int main(int argc, char** argv) {
    engine::logDebugTag("main", "starting the game");
    WebHost::install();
    // The page lives on after main returns, and so must the application.
    static WebGameApp app;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
        if (a == "--autoplay") {
            app.autoplay = true;
            if (hasValue && AutopilotSkill::named(argv[i + 1], app.skill)) ++i;
        } else if (a == "--daily") {
            app.daily = true;
        } else if (a == "--leaderboard" && hasValue) {
            app.leaderboard = argv[++i];
        } else if (a == "--watch" && hasValue) {
            app.watch = argv[++i];
        }
    }
    engine::web::runInPage(app, GameApp::platformConfig(), "/Resources");
    return 0;
}
