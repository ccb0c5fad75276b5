#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Autopilot.h"
#include "Game/GameStore.h"
#include "Game/Replay.h"
#include "Game/ReplayRun.h"
#include "Platform/GameApp.h"
#include "Platform/NativeBridge.h"
#include "Screens/HelpLayer.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/desktop/DesktopPlayer.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace {
bool g_autoplay = false;
AutopilotSkill g_skill{.playAgain = true};
bool g_replaying = false;
std::string g_replayFile;
bool g_leaderboardGiven = false, g_daily = false;
std::string g_leaderboard;
// Steps the result screen of a watched replay stays up before a headless player exits.
const int kResultSteps = 30;
// Headless, a replay runs until its result screen (an hour of steps at most).
const long kReplayFrames = 60L * 3600;

const std::string& command() {
    static const std::string name = GameApp::platformConfig().command;
    return name;
}

std::vector<engine::desktop::PlayerFlag> gameFlags() {
    return {{"--autoplay", "let the autopilot play (--autoplay clumsy: a clumsy player, who leaves the buttons to you)",
             &g_autoplay},
            {"--replay", "play a recorded run back to its result screen (headless: then exit)", &g_replaying,
             &g_replayFile, "FILE"},
            {"--leaderboard", "play for the world ranking of the service at URL (kept; \"off\" forgets it)",
             &g_leaderboardGiven, &g_leaderboard, "URL"},
            {"--daily", "play the day's course of the world ranking's daily board", &g_daily}};
}

bool isServiceAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The service's address: given now (then kept), or kept from before; none while watching, which
// changes nothing.
void connectRanking(bool watching) {
    auto* store = engine::SettingsStore::getInstance();
    if (g_leaderboardGiven) {
        store->setStringForKey(StoreKey::kLeaderboardUrl, g_leaderboard == "off" ? "" : g_leaderboard);
        GameStore::commit();
    }
    const std::string url = store->getStringForKey(StoreKey::kLeaderboardUrl);
    if (watching || url.empty()) {
        if (g_daily && !watching)
            engine::log("player: no daily course without a leaderboard service (--leaderboard URL)");
        return;
    }
    DesktopHost::getInstance()->setLeaderboard(url, g_daily ? "daily" : "normal");
    // The title is up: its ticket is fetched now.
    DesktopHost::getInstance()->onSceneEnter(static_cast<int32_t>(GameSceneCode::Title));
}

// The desktop player's game: with --autoplay the autopilot plays run after run; with --replay
// a recorded run plays back.
class DesktopGameApp : public GameApp {
public:
    explicit DesktopGameApp(const Replay* replay) : replay(replay) {}

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (g_autoplay) Autopilot::install(g_skill);
        if (ok) connectRanking(replay != nullptr);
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
    if (!engine::desktop::parsePlayerOptions(args, o, error, gameFlags())) return true;
    if (g_leaderboardGiven && g_leaderboard != "off" && !isServiceAddress(g_leaderboard)) {
        std::fprintf(stderr, "player: --leaderboard takes an http:// or https:// address, or off\n");
        return false;
    }
    if (!g_replaying) return true;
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

// "--autoplay clumsy" names a skill; the option reader knows --autoplay as a switch only.
void takeAutopilotSkill(std::vector<std::string>& options) {
    for (size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "--autoplay" && options[i + 1] == "clumsy") {
            AutopilotSkill::named(options[i + 1], g_skill);
            options.erase(options.begin() + static_cast<long>(i) + 1);
        }
}

int main(int argc, char** argv) {
    engine::logDebugTag("main", "starting the game");
    std::vector<std::string> args(argv, argv + argc);
    std::vector<std::string> options(args.begin() + 1, args.end());
    takeAutopilotSkill(options);
    Replay replay;
    if (!prepareReplay(options, replay)) return 1;
    const bool replaying = g_replaying;
    options.insert(options.begin(), args[0]);
    std::vector<char*> av;
    for (std::string& s : options) av.push_back(s.data());
    av.push_back(nullptr);

    DesktopHost::install();
    // Installed, the program is the command itself; in the build tree ./play starts it.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    Replay::setWatchCommand(exe == command() ? command() : "./play");
    HelpLayer::setKeysText(HelpLayer::kDesktopKeys);
    DesktopGameApp app(replaying ? &replay : nullptr);
    engine::desktop::PlayerConfig config{GameApp::platformConfig(), gameFlags(), RINGWIRE_VERSION};
    int rc = engine::desktop::runPlayer(app, config, static_cast<int>(options.size()), av.data());
    // A replay that this game plays differently is a fault worth an exit status.
    return rc == 0 && !app.replayEndedAsRecorded() ? 3 : rc;
}
