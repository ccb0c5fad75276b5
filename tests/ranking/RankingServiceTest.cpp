// The desktop player against the real leaderboard service, both started as a user starts them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "ServerHarness.h"

namespace fs = std::filesystem;
using harness::json;

namespace {
// A file that cannot be opened gives an empty string instead of an error. The polling loops below
// depend on that, since they read the store and the log before the player may have written them.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The player, headless at 60 frames a second (the service refuses runs faster than real time),
// tapped through the start of a run.
class Player {
public:
    // The child sends stdout and stderr to player.log and then becomes the player; 127 is its exit
    // code if execv fails. The log is opened for appending, so players started on the same folder
    // share one log and log() returns the lines of all of them.
    Player(const std::string& dataDir, const std::vector<std::string>& options) {
        std::vector<std::string> args = {PLAYER_PATH, "--headless", "--real-time", "--data-dir", dataDir};
        args.insert(args.end(), options.begin(), options.end());
        logPath = dataDir + "/player.log";
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            // execv wants a null-terminated array of pointers. They point into the strings of
            // args, which must not change after this.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Player() { stop(); }
    // SIGTERM: it ends as a closed window does, committing the store.
    int stop() {
        // Once the child has been waited for, stop() and wait() just repeat the saved status, so a
        // test may stop the player and the destructor may do so again.
        if (pid <= 0) return status;
        ::kill(pid, SIGTERM);
        return wait();
    }
    int wait() {
        if (pid <= 0) return status;
        int s = 0;
        ::waitpid(pid, &s, 0);
        // The process id is given up once reaped; the system may hand the number to another
        // process, which a later stop() would otherwise signal.
        pid = -1;
        // An exit code is kept as it is; a player ended by a signal counts as 128, so it cannot
        // pass for a normal exit with 0.
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
        return status;
    }
    std::string log() const { return readFile(logPath); }

private:
    pid_t pid = -1;
    // Stays -1 until a child has been waited for, also when fork fails.
    int status = -1;
    std::string logPath;
};

// Start, the help closed, the run started; the ring then falls onto the wire untouched (a run
// the autopilot plays is never ranked).
const std::vector<std::string> kClumsyRun = {"--tap", "90@95,144", "--tap", "180,186,220", "--frames", "4200"};

class RankingService : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The server's folder is kept in
    // serverDir so that a test can start the service again on the same data.
    void SetUp() override {
        serverDir = harness::scratchDir("ranking-server");
        ASSERT_TRUE(server.start({"--verifiers", "2"}, serverDir)) << server.log();
        playerDir = harness::scratchDir("ranking-player");
    }
    // Built from the current port on each call, because a restarted service listens on a new one.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.getPort()); }
    // Each call makes its own client, so it too follows the service to a new port.
    json board(const std::string& name) {
        harness::Api api(server.getPort());
        return api.get("/api/v1/boards/" + name + "?limit=100").body;
    }
    // The board's entry of this player's run, waiting up to `seconds` for it.
    json entryOf(const std::string& boardName, const std::string& runSeedPlayer, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The board is asked at least once, even with no time to wait, then four times a second at
        // most.
        do {
            // The wanted text is looked for in the entry's compact JSON, so it must be written as
            // dump() writes it, with no space after the colon: "distance":123. An answer without
            // entries counts as an empty board.
            for (const json& e : board(boardName).value("entries", json::array()))
                if (e.dump().find(runSeedPlayer) != std::string::npos) return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }
    // Takes a value straight out of settings.xml by its text: for ranking_queue, the characters
    // between value=" and the next quote, such as []. The file is read anew each time. An empty
    // result means that the key or the file is not there yet, which differs from [], a queue that
    // was stored empty.
    std::string stored(const std::string& key) {
        const std::string settings = readFile(fs::path(playerDir) / "settings.xml");
        const std::string mark = "key=\"" + key + "\" value=\"";
        const size_t at = settings.find(mark);
        if (at == std::string::npos) return "";
        return settings.substr(at + mark.size(), settings.find('"', at + mark.size()) - at - mark.size());
    }
    std::string lastReplayField(const std::string& key) {
        return harness::field(readFile(fs::path(playerDir) / "replay_last.txt"), key);
    }
    harness::ServerProcess server;
    std::string serverDir, playerDir;
};

TEST_F(RankingService, ADesktopRunAppearsOnTheBoardWithItsDistance) {
    // The shared options are constant, so a lambda copies them and adds the service's address.
    Player player(playerDir, [&] {
        auto o = kClumsyRun;
        o.insert(o.end(), {"--leaderboard", url()});
        return o;
    }());
    const std::string name = [&] {
        // The player writes this key from its own process; it gets up to 100 waits of 100 ms, ten
        // seconds.
        for (int i = 0; i < 100 && stored("ranking_player").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return stored("ranking_player");
    }();
    ASSERT_FALSE(name.empty()) << "a player is made on first use\n" << player.log();
    harness::Api api(server.getPort());
    // The entry names its player's display name; the player's own runs say which are its.
    json entry;
    // The run is limited to 4200 frames, which take 70 seconds at 60 a second, so the wait is just
    // as long.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(70);
    while (entry.is_null() && std::chrono::steady_clock::now() < until) {
        const json runs = api.get("/api/v1/players/" + name + "/runs").body;
        if (runs.contains("runs") && !runs["runs"].empty()) entry = runs["runs"][0];
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The answer reaches the player a moment after the board has the run.
    for (int i = 0; i < 100 && !entry.is_null() && stored("ranking_queue") != "[]"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stopping the player commits its store, so the checks below read files that no longer change.
    // It comes before the assertion, whose message needs the complete log.
    player.stop();
    ASSERT_FALSE(entry.is_null()) << player.log() << server.log();
    EXPECT_EQ(std::to_string(entry["distance"].get<long long>()), lastReplayField("distance")) << entry.dump();
    // The board shows what the service stored; this line in the log shows that the answer also
    // came back to the player.
    EXPECT_NE(player.log().find("ranked: " + lastReplayField("distance") + " m"), std::string::npos) << player.log();
    const json top = board("normal");
    ASSERT_FALSE(top["entries"].empty()) << top.dump();
    EXPECT_EQ(top["entries"][0]["distance"], entry["distance"]);
    EXPECT_EQ(stored("ranking_queue"), "[]");
    EXPECT_EQ(stored("leaderboard_url"), url()) << "the address is kept";

    // Watching the run changes nothing in the player's folder, the address kept or not.
    std::map<std::string, std::string> before;
    // player.log is left out because the watcher appends to it. The same filter must be used for
    // both snapshots, or the maps differ by a file name alone.
    for (const auto& f : fs::directory_iterator(playerDir))
        if (f.path().filename() != "host-calls.jsonl" && f.path().filename() != "player.log")
            before[f.path().filename().string()] = readFile(f.path());
    {
        // No address is given here, but the folder still holds the one kept from the first start.
        // The replay ends by itself, so the test waits for exit code 0 instead of sending a
        // signal.
        Player watcher(playerDir, {"--replay", playerDir + "/replay_last.txt"});
        EXPECT_EQ(watcher.wait(), 0) << watcher.log();
        EXPECT_NE(watcher.log().find("as recorded"), std::string::npos) << watcher.log();
    }
    std::map<std::string, std::string> after;
    for (const auto& f : fs::directory_iterator(playerDir))
        if (f.path().filename() != "host-calls.jsonl" && f.path().filename() != "player.log")
            after[f.path().filename().string()] = readFile(f.path());
    EXPECT_EQ(after, before);
}

TEST_F(RankingService, OfflineTheRunWaitsInTheStoreAndIsSentOnceTheServiceIsBack) {
    Player player(playerDir, [&] {
        auto o = kClumsyRun;
        o.insert(o.end(), {"--leaderboard", url(), "--verbose"});
        return o;
    }());
    // The ticket is fetched while the title is up; then the service goes away.
    for (int i = 0; i < 200 && player.log().find("a ticket for the next normal run") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(player.log().find("a ticket for the next normal run"), std::string::npos) << player.log();
    server.stop();
    // Up to 70 seconds, the length of the 4200 frames. Both the missing key and [] mean that no
    // run is waiting yet.
    for (int i = 0; i < 700 && (stored("ranking_queue").empty() || stored("ranking_queue") == "[]"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.stop();
    ASSERT_NE(stored("ranking_queue"), "[]") << "the run waits in the store\n" << player.log();
    ASSERT_NE(stored("ranking_queue"), "") << player.log();

    // The service again, on the same data (a new port): a new start sends the run.
    ASSERT_TRUE(server.start({"--verifiers", "2"}, serverDir)) << server.log();
    // This start has no taps, so replay_last.txt still describes the first run and its distance
    // identifies the entry on the board. url() now holds the new port.
    Player again(playerDir, {"--frames", "1800", "--leaderboard", url()});
    const json entry = entryOf("normal", "\"distance\":" + lastReplayField("distance"), 40);
    ASSERT_FALSE(entry.is_null()) << again.log() << server.log();
    // The answer reaches the player a moment after the board has the run.
    for (int i = 0; i < 100 && stored("ranking_queue") != "[]"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    again.stop();
    EXPECT_EQ(stored("ranking_queue"), "[]") << again.log();
}

TEST_F(RankingService, TheDailyCourseIsPlayedOnTheDaysSeedAndRankedOnTheDailyBoard) {
    harness::Api api(server.getPort());
    const auto [id, secret] = api.newPlayer();
    // A second, unrelated player asks for a daily ticket to learn the seed of the day; the desktop
    // player must end up with the same one in its replay.
    const std::string todaysSeed = api.ticket(secret, "daily")["seed"];
    Player player(playerDir, [&] {
        auto o = kClumsyRun;
        o.insert(o.end(), {"--leaderboard", url(), "--daily"});
        return o;
    }());
    json entry;
    // 280 waits of 250 ms are 70 seconds, again the length of the run.
    for (int i = 0; i < 280 && entry.is_null(); ++i) {
        const json daily = board("daily");
        if (daily.contains("entries") && !daily["entries"].empty()) entry = daily["entries"][0];
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    player.stop();
    ASSERT_FALSE(entry.is_null()) << player.log() << server.log();
    EXPECT_EQ(lastReplayField("seed"), todaysSeed);
    EXPECT_EQ(std::to_string(entry["distance"].get<long long>()), lastReplayField("distance"));
    EXPECT_TRUE(board("normal")["entries"].empty()) << "not on the normal board";
}
TEST_F(RankingService, TheAutopilotToolPlaysRunsForTheService) {
    const std::string out = [&] {
        std::string text;
        FILE* p = ::popen(
            (std::string(AUTOPLAY_PATH) + " --runs 2 --reaction 40 --spread 30 --leaderboard " + url() + " 2>&1")
                .c_str(),
            "r");
        char buf[4096];
        // Reads until the tool closes its output, which is when it has finished, so the board is
        // asked only after both runs were dealt with.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
        return text;
    }();
    EXPECT_NE(out.find("Ranking: run 1 ranked"), std::string::npos) << out;
    EXPECT_NE(out.find("Ranking: run 2 ranked"), std::string::npos) << out;
    const json top = board("normal");
    // The tool plays both runs as one player. The board shows a player once, while the player's
    // own list holds both runs.
    ASSERT_EQ(top["entries"].size(), 1u) << top.dump();
    harness::Api api(server.getPort());
    const json runs = api.get("/api/v1/players/" + top["entries"][0]["player"].get<std::string>() + "/runs").body;
    EXPECT_EQ(runs["runs"].size(), 2u) << runs.dump();
}
}  // namespace
