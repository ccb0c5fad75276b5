/*
 * Drives the desktop host through the global bridge functions the game calls, and checks what
 * reaches the outside: browser addresses, log lines, and the call, analytics and leaderboard
 * files. Each test works in its own writable folder, with the address opener and the log sink
 * replaced by lists in the fixture. The host is a single shared instance, so the opener and limits
 * a test changes have to be put back. Some tests plant file contents before the first call, to see
 * how the host treats data that is already there.
 */
#include <gtest/gtest.h>

#include <climits>

#include <nlohmann/json.hpp>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NativeBridge.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/AwkwardFiles.h"

namespace fs = std::filesystem;

namespace {
// The setting launchWebView looks up for the page "mirelo_appinfo": the prefix "webview_" followed
// by the page's name.
constexpr const char* kPageKey = "webview_mirelo_appinfo";

// A file that cannot be opened gives an empty list, so callers can count lines before the host has
// created the file. A last line without a break is still returned.
std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reverses percent encoding one byte at a time: "%20" becomes one space, and i skips the two
// digits. A percent sign with fewer than two characters after it is copied as it stands. Non-hex
// digits would make stoi throw, so the input should be well formed.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The desktop host with the writable folder in a fresh temporary directory and the browser
// replaced by a list of the addresses it would open.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopHost::install();
        // The folder is named after the running test, and is emptied first because an earlier run
        // may have left files that would change the line counts.
        dir = fs::path(::testing::TempDir()) /
              ("desktop-host-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::FileUtils::getInstance()->setWritablePath(dir.string());
        engine::SettingsStore::resetInstance();
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        // With this opener in place no browser is started; the address only lands in opened.
        host()->setUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    // The opener and the sink both capture this, and the host and the log outlive the fixture, so
    // both are taken out here.
    void TearDown() override {
        host()->setUrlOpener(nullptr);
        engine::SettingsStore::resetInstance();
        engine::setLogSink(nullptr);
    }
    static DesktopHost* host() { return DesktopHost::getInstance(); }
    // Counts lines that contain the text, not occurrences: a line holding it twice adds 1, since
    // the comparison yields 0 or 1.
    size_t countLogged(const std::string& needle) const {
        size_t n = 0;
        for (auto& l : logLines) n += l.find(needle) != std::string::npos;
        return n;
    }

    fs::path dir;
    std::vector<std::string> opened;
    std::vector<std::string> logLines;
};

TEST_F(DesktopHostTest, ShareAddressPercentEncodesEveryReservedByte) {
    struct Case {
        std::string text, encoded;
    };
    // Letters, digits and "-._~" pass unchanged; other bytes become "%" and two uppercase hex
    // digits. A space is "%20" and a real plus sign "%2B", and multi-byte characters are encoded
    // byte by byte.
    const Case cases[] = {
        {"abc-._~XYZ09", "abc-._~XYZ09"},
        {"a b&c=d?e#f+g/h%i", "a%20b%26c%3Dd%3Fe%23f%2Bg%2Fh%25i"},
        {"1\n2\r", "1%0A2%0D"},
        {"\xE3\x81\xA6\xE3\x82\x99", "%E3%81%A6%E3%82%99"},  // て + combining voiced mark
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        {"x\xFFy", "x%EF%BF%BDy"},  // a broken byte is sent as U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DesktopHost::shareUrl(c.text), std::string("https://twitter.com/intent/tweet?text=") + c.encoded);
    }
}

TEST_F(DesktopHostTest, ShareAddressOfTheResultMessageDecodesToTheSameText) {
    const std::string message =
        "ヌプカ通し123mまて\u3099成功www\n#ミレロ #Mirelo #ヌプカ\n"
        "https://play.google.com/store/apps/details?id=com.vexmond.ringwire";
    std::string url = DesktopHost::shareUrl(message);
    const std::string prefix = DesktopHost::kShareUrlPrefix;
    // rfind with position 0 matches only at the very start. It has to hold before the prefix is
    // cut off by its length.
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    std::string query = url.substr(prefix.size());
    // Shows that no raw reserved byte or line break is left, which decoding alone would not
    // reveal, because percentDecode copies such bytes through.
    EXPECT_TRUE(std::regex_match(query, std::regex("([A-Za-z0-9._~-]|%[0-9A-F]{2})*"))) << query;
    EXPECT_EQ(percentDecode(query), message);
}

TEST_F(DesktopHostTest, SharingOpensTheSharePageAndKeepsTheImagePath) {
    launchTwitterWithMessage("ヌプカ 42m");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], DesktopHost::shareUrl("ヌプカ 42m"));

    std::string image = (dir / "result.png").string();
    launchTwitterWithImage("title\ntext", image.c_str());
    ASSERT_EQ(opened.size(), 2u);
    // The address carries the text only. The image's path is not sent with it; the host remembers
    // it and logs it once.
    EXPECT_EQ(opened[1], DesktopHost::shareUrl("title\ntext"));
    EXPECT_EQ(host()->getLastSharedImagePath(), image);
    EXPECT_EQ(countLogged(image), 1u);
}

TEST_F(DesktopHostTest, WithoutAWindowTheDefaultOpenerOnlyLogs) {
    // A null opener brings back the host's default one, which replaces the fixture's list.
    host()->setUrlOpener(nullptr);
    launchTwitterWithMessage("hello");
    EXPECT_EQ(countLogged("no window, so no browser for https://twitter.com/intent/tweet?text=hello"), 1u);
}

TEST_F(DesktopHostTest, WithAWindowTheBrowserGetsTheAddressAsOneArgument) {
    // A stand-in for xdg-open, found first on PATH, writes down its arguments.
    fs::path bin = dir / "bin", out = dir / "xdg-open.args";
    fs::create_directories(bin);
    // The script writes the number of arguments and then one argument per line. It fills a ".tmp"
    // file and renames it, so the waiting test never sees half-written output.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\n"
                                    << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    std::string oldPath = path ? path : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    // SDL's dummy driver lets the video subsystem start on a machine without a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    host()->setUrlOpener(nullptr);

    // The script runs in another process, so its file appears some time after the call. This waits
    // at most 500 times 10 ms, about 5 seconds, and on a timeout returns an empty list that fails
    // the comparison. Removing the file makes the next wait see the next launch.
    auto waitForArgs = [&] {
        std::vector<std::string> args;
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        args = readLines(out);
        fs::remove(out);
        return args;
    };
    launchTwitterWithMessage("ヌプカ通し42m\n#ミレロ");
    // The leading "1" is the argument count. The message's line break is percent-encoded, so the
    // address fills a single line of the output.
    EXPECT_EQ(waitForArgs(), (std::vector<std::string>{"1", DesktopHost::shareUrl("ヌプカ通し42m\n#ミレロ")}));
    // No shell in between: what a shell would expand arrives as it is.
    const std::string address = "https://example.org/a b?c=1;d=$(id)&e=`id`";
    engine::SettingsStore::getInstance()->setStringForKey(kPageKey, address);
    launchWebView("mirelo_appinfo");
    EXPECT_EQ(waitForArgs(), (std::vector<std::string>{"1", address}));

    // The video subsystem and PATH belong to the whole process, so both are put back for the tests
    // that follow.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(DesktopHostTest, AnalyticsLinesAreAppendedNotRewritten) {
    fs::path log = dir / DesktopHost::kAnalyticsFile;
    std::ofstream(log) << "earlier line\n";
    reportFlurryWithEvent("T_HELP");
    reportFlurryWithGameCount(3);
    reportFlurryWithEvent("E_\nTWITTER");  // stays one line

    std::vector<std::string> lines = readLines(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier line");
    // Each line is a time stamp, a kind and a value separated by tabs. The stamp is matched by its
    // shape only, since the time varies.
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\t)";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "event\tT_HELP"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "game_count\t3"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + "event\tE_ TWITTER"))) << lines[3];
}

TEST_F(DesktopHostTest, ALimitedAnalyticsFileDropsItsOldestWholeLines) {
    fs::path log = dir / DesktopHost::kAnalyticsFile;
    // The limit is in bytes. It is set back to 0 after the reports because later tests use the
    // same host.
    host()->setAnalyticsLimit(400);
    for (int i = 0; i < 100; ++i) reportFlurryWithGameCount(i);
    host()->setAnalyticsLimit(0);
    EXPECT_LE(fs::file_size(log), 400u);
    std::vector<std::string> lines = readLines(log);
    // Guards against a pass on a nearly empty file. The loop then requires the newest reports
    // without gaps: if 10 lines remain, the first must hold 90 and the last 99.
    ASSERT_GE(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(
            std::regex_match(lines[i], std::regex(R"(\S+\tgame_count\t)" + std::to_string(100 - lines.size() + i))))
            << lines[i];
}

TEST_F(DesktopHostTest, EveryCallIsRecordedAsAJsonLine) {
    using nlohmann::json;
    fs::path calls = dir / DesktopHost::kCallsFile;
    std::ofstream(calls) << "{\"method\":\"earlier\",\"args\":[]}\n";
    // Puts a quote, a backslash, a line break, a tab, a control character and multi-byte text into
    // one argument; written without escaping, these would break the line or the JSON.
    const std::string tricky = "q\"b\\n\nt\tc\x01 ヌプカ 😀";
    onSceneEnter(1);
    setWindowSize(320, 480.5f);
    rankingReportScore(5'000'000'000'123LL, 1);
    launchTwitterWithImage(tricky.c_str(), "/tmp/result.png");
    reportFlurryWithEvent("bad \xC3(");
    showOptionalAdRank();

    // Name and value pairs in braces become a JSON object, and a plain list such as {1} an array.
    // The empty argument list is spelled json::array() because empty braces would not give one.
    const json expected[] = {
        {{"method", "earlier"}, {"args", json::array()}},
        {{"method", "onSceneEnter"}, {"args", {1}}},
        {{"method", "setWindowSize"}, {"args", {320, 480.5}}},
        {{"method", "rankingReportScore"}, {"args", {5'000'000'000'123LL, 1}}},
        {{"method", "launchTwitterWithImage"}, {"args", {tricky, "/tmp/result.png"}}},
        {{"method", "reportFlurryWithEvent"}, {"args", {"bad \uFFFD("}}},
        {{"method", "showOptionalAdRank"}, {"args", json::array()}},
    };
    std::vector<std::string> lines = readLines(calls);
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        json parsed = json::parse(lines[i], nullptr, false);  // throws nothing; invalid UTF-8 fails too
        ASSERT_FALSE(parsed.is_discarded());
        EXPECT_EQ(parsed, expected[i]);
    }
    // Comparing parsed values ignores spacing and key order, so one line is also checked as text:
    // method first, no spaces.
    EXPECT_EQ(lines[1], R"({"method":"onSceneEnter","args":[1]})");
}

TEST_F(DesktopHostTest, EveryBridgeFunctionIsRecordedUnderItsHostMethodName) {
    using nlohmann::json;
    // Each case pairs a bridge call with a two-element JSON array: the recorded method name and
    // its argument list. The scene code Result is recorded as its number, 6.
    const std::pair<std::function<void()>, json> cases[] = {
        {[] { setWindowSize(320, 480); }, {"setWindowSize", {320, 480}}},
        {[] { onSceneEnter(GameSceneCode::Result); }, {"onSceneEnter", {6}}},
        {[] { rankingShowLeaderBoard(1); }, {"rankingShowLeaderBoard", {1}}},
        {[] { rankingReportScore(42, 1); }, {"rankingReportScore", {42, 1}}},
        {[] { launchWebView("p"); }, {"launchWebView", {"p"}}},
        {[] { addWebView("q"); }, {"addWebView", {"q"}}},
        {[] { closeWebView(); }, {"closeWebView", json::array()}},
        {[] { launchTwitter(1, 2, "t"); }, {"launchTwitter", {1, 2, "t"}}},
        {[] { launchTwitterWithMessage("m"); }, {"launchTwitterWithMessage", {"m"}}},
        {[] { launchTwitterWithImage("m", "/i.png"); }, {"launchTwitterWithImage", {"m", "/i.png"}}},
        {[] { oauthLaunchTwitterWithMessage("o"); }, {"oauthLaunchTwitterWithMessage", {"o"}}},
        {[] { oauthLaunchTwitterWithImage("o", "/j.png"); }, {"oauthLaunchTwitterWithImage", {"o", "/j.png"}}},
        {[] { showReviewPopup(); }, {"showReviewPopup", json::array()}},
        {[] { showPopAdReviewRequestWithTag("r"); }, {"showPopAdReviewRequestWithTag", {"r"}}},
        {[] { reportFlurryWithGameCount(3); }, {"reportFlurryWithGameCount", {3}}},
        {[] { reportFlurryWithEvent("T_HELP"); }, {"reportFlurryWithEvent", {"T_HELP"}}},
        {[] { showWallAd(); }, {"showWallAd", json::array()}},
        {[] { showOptionalAd(5); }, {"showOptionalAd", {5}}},
        {[] { showOptionalAdRank(); }, {"showOptionalAdRank", json::array()}},
        {[] { showExitAd(); }, {"showExitAd", json::array()}},
        {[] { showPopAdInterstitialWithTag("x"); }, {"showPopAdInterstitialWithTag", {"x"}}},
        {[] { showNuvelLocalNotification("n", 60, "k"); }, {"showNuvelLocalNotification", {"n", 60, "k"}}},
        {[] { cancelNuvelLocalNotification("k"); }, {"cancelNuvelLocalNotification", {"k"}}},
        {[] { showIndicator(); }, {"showIndicator", json::array()}},
        {[] { hideIndicator(); }, {"hideIndicator", json::array()}},
        {[] { showHintAlert("h", 2); }, {"showHintAlert", {"h", 2}}},
        {[] { getIsConnected(); }, {"getIsConnected", json::array()}},
    };
    for (const auto& [call, expected] : cases) {
        SCOPED_TRACE(expected.dump());
        // The record file grows through the whole loop, so each call is judged by the one line it
        // adds, the last in the file.
        size_t before = readLines(dir / DesktopHost::kCallsFile).size();
        call();
        std::vector<std::string> lines = readLines(dir / DesktopHost::kCallsFile);
        ASSERT_EQ(lines.size(), before + 1);
        json got = json::parse(lines.back());
        EXPECT_EQ(got["method"], expected[0]);
        EXPECT_EQ(got["args"], expected[1]);
    }
}

TEST_F(DesktopHostTest, WebPageOpensOnlyAConfiguredWebAddress) {
    launchWebView("mirelo_appinfo");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(countLogged("no address for the web page \"mirelo_appinfo\" (setting \"webview_mirelo_appinfo\")"), 1u);

    auto* settings = engine::SettingsStore::getInstance();
    // The setting now exists, but its scheme is not a web one, so the host logs it and opens
    // nothing.
    settings->setStringForKey(kPageKey, "file:///etc/passwd");
    launchWebView("mirelo_appinfo");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(countLogged("not a web address"), 1u);

    settings->setStringForKey(kPageKey, "https://example.org/apps?from=game");
    launchWebView("mirelo_appinfo");
    // Comparing the whole list also shows that the two earlier launches added no address.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/apps?from=game"});
}

TEST_F(DesktopHostTest, AFullDiskLeavesNoTornLineAndNoTemporary) {
    const fs::path calls = dir / DesktopHost::kCallsFile;
    onSceneEnter(1);
    rankingReportScore(100, 1);
    // The size after two whole records. EXPECT_EXIT runs its block in a child process, so the file
    // size limit ends with the child, while the files it writes in this folder remain for the
    // checks below.
    const auto before = fs::file_size(calls);
    // The disk fills ten bytes into the next line, and in the middle of the board's rewrite.
    EXPECT_EXIT(
        {
            limitFileSizeTo(static_cast<rlim_t>(before + 10));
            launchTwitterWithMessage(std::string(200, 'x').c_str());
            for (int s = 1; s <= 12; ++s) rankingReportScore(s * 1000, 2);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child makes 13 more calls, and no record fits in the ten bytes left. A size equal to
    // before means the part that was written has been cut off again.
    EXPECT_EQ(fs::file_size(calls), before) << "the cut-short line is taken back";
    EXPECT_EQ(readLines(calls).size(), 2u);
    // The board is whole: the rewrites that fitted, never a part of one.
    for (const std::string& line : readLines(dir / DesktopHost::kLeaderboardFile))
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ [0-9]+"))) << line;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The two names are the call record and the board.
    EXPECT_EQ(names.size(), 2u) << "no temporary of the board is left";
}

TEST_F(DesktopHostTest, TheBoardsTemporariesLeftByAKillAreRemovedAtItsFirstRead) {
    // The two planted names differ in their endings: six characters after the last dot for the one
    // removed, seven for the one kept. The score inside the removed file must not reach the board
    // either, so board 1 ends up with 7 alone.
    std::ofstream(dir / "leaderboard.txt.k1lL3d") << "1 5\n";
    std::ofstream(dir / "leaderboard.txt.notmine") << "kept";
    rankingReportScore(7, 1);
    EXPECT_FALSE(fs::exists(dir / "leaderboard.txt.k1lL3d"));
    EXPECT_TRUE(fs::exists(dir / "leaderboard.txt.notmine")) << "not a temporary's name";
    EXPECT_EQ(host()->getLeaderboard(1), std::vector<int64_t>{7});
}

TEST_F(DesktopHostTest, LeaderboardKeepsTheBestScoresOfEachBoardInItsFile) {
    // Of these lines only "1 30" is a valid board and score. The other two are passed over and do
    // not stop the reading.
    std::ofstream(dir / DesktopHost::kLeaderboardFile) << "1 30\ngarbage line\n1 x\n";
    rankingReportScore(100, 1);
    // The score needs more than 32 bits, so a narrower type anywhere on the way to the file and
    // back would change it.
    rankingReportScore(5'000'000'000'123LL, 1);
    rankingReportScore(7, 2);
    EXPECT_EQ(host()->getLeaderboard(1), (std::vector<int64_t>{5'000'000'000'123LL, 100, 30}));
    EXPECT_EQ(host()->getLeaderboard(2), std::vector<int64_t>{7});

    // Board 2 now has been given 13 scores: 7 and 1000 to 12000. The best ten stay, 12000 down to
    // 3000, so 7, 1000 and 2000 drop out, and board 1 keeps its three.
    for (int s = 1; s <= 12; ++s) rankingReportScore(s * 1000, 2);
    std::vector<int64_t> board2 = host()->getLeaderboard(2);
    ASSERT_EQ(board2.size(), DesktopHost::kLeaderboardSize);
    EXPECT_EQ(board2.front(), 12000);
    EXPECT_EQ(board2.back(), 3000);
    EXPECT_EQ(host()->getLeaderboard(1).size(), 3u);

    rankingShowLeaderBoard(1);
    EXPECT_EQ(countLogged("leaderboard 1: 1. 5000000000123 m, 2. 100 m, 3. 30 m"), 1u);
    rankingShowLeaderBoard(3);
    EXPECT_EQ(countLogged("leaderboard 3: no scores yet"), 1u);
}

TEST_F(DesktopHostTest, LeaderboardFileLinesCountAsTheyAlwaysHave) {
    // A line counts with white space around and between its two numbers and signs on them; not
    // with anything more, nor with a number out of its type's range (2^32 + 23 is not board 23).
    struct Case {
        std::string line;
        int board;
        std::vector<int64_t> scores;
    };
    // Numbers are read as decimal, so "015 08" is board 15 with score 8. In "14-2" the sign alone
    // starts the second number. The case for INT_MAX shows that a board number too large for its
    // type is dropped, not clamped to the largest one.
    const Case cases[] = {
        {" 11\t5 \r", 11, {5}},
        {"12 -5", 12, {-5}},
        {"+13 +5", 13, {5}},
        {"14-2", 14, {-2}},
        {"015 08", 15, {8}},
        {"16 9223372036854775807", 16, {INT64_MAX}},
        {"17 5 6", 17, {}},
        {"18 5x", 18, {}},
        {"19", 19, {}},
        {"20 0x10", 20, {}},
        {"21 99999999999999999999", 21, {}},
        {"4294967319 5", 23, {}},
        {"99999999999 5", INT_MAX, {}},
        {"+-24 5", 24, {}},
    };
    // The lines share one file but each uses its own board number, so a rejected line shows as an
    // empty board and cannot hide behind another's score.
    std::string file;
    for (const Case& c : cases) file += c.line + "\n";
    std::ofstream(dir / DesktopHost::kLeaderboardFile) << file << "25 7";  // no final break
    for (const Case& c : cases) EXPECT_EQ(host()->getLeaderboard(c.board), c.scores) << c.line;
    EXPECT_EQ(host()->getLeaderboard(25), std::vector<int64_t>{7});
}

TEST_F(DesktopHostTest, AdsAndReviewPromptsLogOneLineEach) {
    const std::function<void()> calls[] = {
        [] { showWallAd(); },
        [] { showOptionalAd(4); },
        [] { showOptionalAdRank(); },
        [] { showReviewPopup(); },
    };
    for (auto& call : calls) {
        // The list keeps growing, so each call is measured by the difference it makes: exactly one
        // line.
        size_t before = logLines.size();
        call();
        EXPECT_EQ(logLines.size(), before + 1);
    }
    EXPECT_EQ(countLogged("showOptionalAd(4)"), 1u);
    EXPECT_TRUE(opened.empty());
    // On the desktop these two queries have fixed answers here: not connected, and display needed.
    EXPECT_FALSE(getIsConnected());
    EXPECT_TRUE(getIsNeedToDisplay());
}
}  // namespace
