// The game's entry in the web page. The page passes the options of its address as arguments,
// always as pairs "--name" "value" (the value "" when the address gives none), so that a value
// is never read as an option: "?autoplay" is the desktop's --autoplay; "?autoplay=clumsy" a pilot
// that plays each run as a clumsy player would (late, and off by about 70 ms), so it soon dies,
// and leaves the screens' buttons to the player; any other value leaves the game to the player.
// Runs are played for the world ranking of the service at the page's own origin
// ("?leaderboard=URL" names another, "?leaderboard=off" none; where no service answers, the game
// plays as without one); "?daily" plays the day's course; "?watch=RUN" plays a ranked run from
// the service, "?watch=ADDRESS" a replay file. The resources are the package the page preloads
// (what the title needs) and the art of the other screens, which the page writes into them after
// the first frame and then tells of with game_web_art_arrived().
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "Game/Autopilot.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Platform/ArtArrival.h"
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
                ArtArrival::whenReady([this] { watching->start(); });
            }
        });
    }

    engine::RefPtr<ReplayRun> watching;
};
}  // namespace

// The page wrote the art of the screens after the title into the resources; 0 when it is
// missing or damaged (one line logged).
extern "C" EMSCRIPTEN_KEEPALIVE int game_web_art_arrived() { return ArtArrival::arrived() ? 1 : 0; }

int main(int argc, char** argv) {
    engine::logDebugTag("main", "starting the game");
    WebHost::install();
    ArtArrival::setComesLater(true);
    // The page lives on after main returns, and so must the application.
    static WebGameApp app;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--autoplay") {
            if (AutopilotSkill::named(value, app.skill))
                app.autoplay = true;
            else
                engine::logTag("main",
                               "autoplay=%s is not an autopilot (?autoplay or ?autoplay=clumsy): the player plays",
                               value.c_str());
        } else if (name == "--daily") {
            app.daily = true;
        } else if (name == "--leaderboard" && !value.empty()) {
            app.leaderboard = value;
        } else if (name == "--watch" && !value.empty()) {
            app.watch = value;
        }
    }
    engine::web::runInPage(app, GameApp::platformConfig(), "/Resources");
    return 0;
}
