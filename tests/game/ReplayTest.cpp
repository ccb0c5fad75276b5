/*
 * Checks a recorded run both as text, which toText writes and parse reads, and as a file, which
 * save writes and load reads. Several text tests take one fixed run, edit its text and parse the
 * result, so a refusal can be tied to that edit. The file tests each work in a scratch folder;
 * some point the course and level table, which are settings of the whole process, at copies there,
 * and the fixture sets both back to the shipped files afterwards. Whether a replay may be played
 * is decided by comparing its course, levels and rules digests with those of the current game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/GameLayer.h"
#include "Game/Object/Level.h"
#include "Game/Replay.h"
#include "Game/RunRules.h"
#include "Platform/GameApp.h"
#include "engine/resources/FileUtils.h"
#include "support/AwkwardFiles.h"

namespace {

// A fixed run whose fields differ from one another, so a value written or read in another's place
// shows up. The digests are made-up values: a test that needs a playable replay has to overwrite
// them with the current ones.
Replay sample() {
    Replay r;
    r.seed = 0xfedcba9876543210ull;
    r.courseDigest = "fnv1a64:0123456789abcdef";
    r.levelsDigest = "fnv1a64:fedcba9876543210";
    r.rulesDigest = "fnv1a64:00112233445566ff";
    r.screenWidth = 648;
    r.screenHeight = 973;
    // The taps run 0, 18, 36, 51 and so on up to 750 for t = 44. The gaps are 18, 18, 15 in turn,
    // so the list is strictly rising, as parse demands.
    for (long t = 0; t < 45; ++t) r.taps.push_back(t * 17 + (t % 3));
    r.distance = 123;
    r.deathStep = 3690;
    return r;
}

TEST(ReplayText, ReadsBackWhatItWrites) {
    const Replay r = sample();
    const std::string text = r.toText();
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::parse(text, back, error)) << error << "\n" << text;
    EXPECT_EQ(back.version, Replay::kVersion);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.courseDigest, r.courseDigest);
    EXPECT_EQ(back.levelsDigest, r.levelsDigest);
    EXPECT_EQ(back.rulesDigest, r.rulesDigest);
    EXPECT_EQ(back.screenWidth, 648);
    EXPECT_EQ(back.screenHeight, 973);
    EXPECT_EQ(back.taps, r.taps);
    EXPECT_EQ(back.distance, 123);
    EXPECT_EQ(back.deathStep, 3690);
    // A person can read it: one field a line, the taps a few to a line.
    EXPECT_NE(text.find("\nseed fedcba9876543210\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndistance 123\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntaps 0 18 36 "), std::string::npos) << text;
    // Edited by hand on another system: CRLF line ends and comments are fine.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(Replay::parse("# sent by a friend\n" + crlf, back, error)) << error;
    EXPECT_EQ(back.taps, r.taps);
}

TEST(ReplayText, ReadsTheSpacingAndLineEndsOfAHandEdit) {
    // Taps apart by runs of spaces and tabs, a space at a line's end, a blank line, and a last
    // line without its break.
    std::string text;
    // There is no screen, distance or death line here, so a replay may leave those three out.
    for (const std::string& line : {std::string("version 2"), std::string("seed 1f"), std::string("course c"),
                                    std::string("levels l"), std::string("rules r")})
        text += line + "\n";
    // Two taps lines make one list: the second goes on where the first ended, which gives 0, 5, 9,
    // 12.
    text += "taps 0\t5   9 \t\n\ntaps 12";
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::parse(text, back, error)) << error;
    EXPECT_EQ(back.taps, (std::vector<long>{0, 5, 9, 12}));
    EXPECT_EQ(back.seed, 0x1fu);
    EXPECT_EQ(back.rulesDigest, "r");
}

TEST(ReplayText, RefusesWhatIsNotAReplayAndSaysWhere) {
    const std::string good = sample().toText();
    auto replaceLine = [&](const std::string& key, const std::string& line) {
        std::string t = good;
        const size_t at = t.find("\n" + key + " ") + 1;
        t.replace(at, t.find('\n', at) - at, line);
        return t;
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // Each text is paired with a part of the message it must produce, so a refusal for another
    // reason fails too. The texts with a NUL give their length, because a std::string made from a
    // plain literal stops at the NUL: 12 is 7 for "death 4", 1 for the NUL and 4 for "junk".
    const Case cases[] = {
        {"", "no version line"},
        {"hello world\n", "unknown field \"hello\""},
        {replaceLine("version", "version 3"), "needs a newer game"},
        {replaceLine("rules", "# no rules"), "no rules line"},
        {replaceLine("version", "version x"), "line 2: the version"},
        {replaceLine("seed", "seed 12345678901234567"), "16 hex digits"},
        {replaceLine("seed", "seed -1"), "16 hex digits"},
        {replaceLine("screen", "screen 640"), "WxH"},
        {replaceLine("distance", "distance -3"), "whole metres"},
        {replaceLine("death", "death 99999999999"), "step number"},
        {replaceLine("taps", "taps 0 5 5 9"), "in order"},
        {replaceLine("taps", "taps 0 12 1e3"), "\"1e3\" is not a step number"},
        {"version 1\nseed 1\ncourse fnv1a64:0\n", "the seed, course and levels lines"},
        // The number's text ends at a NUL only for C: the rest of the line is junk.
        {replaceLine("death", std::string("death 4\0junk", 12)), "control character"},
        {replaceLine("version", std::string("version 1\0", 10)), "line 2: holds a control character"},
        {"\x1b]0;owned\x07 1\n", "control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Replay out;
        // A marker value: parse may fill its output only when it succeeds, so the 99 must survive
        // each refusal.
        out.seed = 99;
        std::string error;
        EXPECT_FALSE(Replay::parse(c.text, out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(out.seed, 99u) << "nothing is half read";
    }
}

TEST(ReplayText, ShowsOnlyPrintableTextOfWhatItRefuses) {
    // Bytes above ASCII reach the message only as \xNN: 0x9b alone starts a terminal sequence.
    const std::string cases[] = {
        "\x9b"
        "31mred 1\n",
        std::string(300, 'z') + "\n",
        sample().toText() +
            "taps 99999 \xe2\x80\xae"
            "12\n"};
    // The literals are split behind \x9b and \xae because a hex escape would swallow the digits
    // that follow. In the last text 99999 lies above the sample's final tap, 750, so the order of
    // the taps is no reason to refuse it.
    for (const std::string& text : cases) {
        Replay out;
        std::string error;
        EXPECT_FALSE(Replay::parse(text, out, error));
        SCOPED_TRACE(error);
        // The second text is one word of 300 letters, so this holds only if the message cuts short
        // what it quotes.
        EXPECT_LT(error.size(), 120u);
        for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c);
    }
}

TEST(ReplayText, WritesOnlyWhatItReadsBack) {
    Replay r = sample();
    r.screenWidth = r.screenHeight = 0;  // played where no frame was known (a tool's)
    r.distance = -1;
    r.deathStep = -1;
    Replay back;
    std::string error;
    // parse refuses a negative distance such as -3, so toText must put the unknown values of -1 in
    // a form that parse still accepts.
    EXPECT_TRUE(Replay::parse(r.toText(), back, error)) << error << "\n" << r.toText();
    EXPECT_EQ(back.screenWidth, 0);
    EXPECT_EQ(back.taps, r.taps);
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the tests out of each other's files. It
        // is emptied first because a run that was killed never reached TearDown, and copyOf fails
        // on a file that already exists.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("replay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
        engine::FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    }
    void TearDown() override {
        GameLayer::setCourseFile("data/ring_levels.tmx");
        Level::setTableFile("data/ring_levels.csv");
        engine::FileUtils::getInstance()->setSearchPaths({});
        std::filesystem::remove_all(dir);
    }
    std::string copyOf(const std::string& from, const std::string& name) {
        const auto to = dir / name;
        std::filesystem::copy_file(from, to);
        return to.string();
    }
    std::filesystem::path dir;
};

TEST_F(ReplayFiles, SavedWholeAndLoadedBack) {
    const std::string path = (dir / "run.txt").string();
    ASSERT_TRUE(sample().save(path));
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::load(path, back, error)) << error;
    EXPECT_EQ(back.taps, sample().taps);
    // Counts the entries of the folder: run.txt must be the only one. Nothing else may be created
    // in it before this line.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left behind";
    EXPECT_FALSE(Replay::load((dir / "missing.txt").string(), back, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    {
        // The inner block closes the stream, so all 5 MiB are written out before load looks at the
        // size.
        std::ofstream big(dir / "big.txt");
        big << "version 1\n" << std::string(5 << 20, '#');
    }
    EXPECT_FALSE(Replay::load((dir / "big.txt").string(), back, error));
    EXPECT_NE(error.find("too big"), std::string::npos) << error;
}

TEST(ReplayText, AFileOfTheFirstVersionWasPlayedOnTheFirstRules) {
    std::string text = sample().toText();
    text.replace(text.find("version 2"), 9, "version 1");
    // Cuts from the start of the rules line through its line break, hence the + 1. A version 1
    // text has to parse without that line, whereas version 2 is refused when it is absent.
    text.erase(text.find("rules "), text.find('\n', text.find("rules ")) - text.find("rules ") + 1);
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::parse(text, back, error)) << error;
    EXPECT_EQ(back.rulesDigest, Replay::kFirstRulesDigest);
    // While the rules are those of their first revision, such files still play.
    if (RunRules::kRevision == 1) {
        EXPECT_EQ(Replay::currentRulesDigest(), Replay::kFirstRulesDigest);
    }
}

TEST_F(ReplayFiles, ARunOfOtherRulesIsRefusedWithTheReason) {
    Replay r = sample();
    r.courseDigest = Replay::currentCourseDigest();
    r.levelsDigest = Replay::currentLevelsDigest();
    r.rulesDigest = Replay::currentRulesDigest();
    EXPECT_EQ(r.whyNotPlayable(), "");
    // Only the rules digest is changed after the replay was found playable, so the reason can come
    // from nothing else.
    r.rulesDigest = "fnv1a64:00112233445566ff";
    EXPECT_NE(r.whyNotPlayable().find("other rules of the game"), std::string::npos) << r.whyNotPlayable();
    // Each constant of the rules is in the text the digest is taken of.
    const std::string rules = RunRules::describe();
    // The numbers are hexadecimal floats, which show a value exactly, so even the smallest change
    // of a constant alters the text. For example 0x1.a9p+7 is 1.66015625 * 128 = 212.5, and
    // 0x1.ep+6 is 1.875 * 64 = 120.
    for (const char* part : {"revision 1", "ring 0x1.a9p+7 -0x1.0ep+9 -0x1.ep+9 0x1.ep+9", "radius 0x1p+3",
                             "scroll 0x1.ep+6", "metres 0x1p+1", "first-animated 0x1.4p+2"})
        EXPECT_NE(rules.find(part), std::string::npos) << part << " in\n" << rules;
}

TEST_F(ReplayFiles, EachFileThatIsNoReplayGetsItsOwnMessage) {
    const std::string path = (dir / "run.txt").string();
    const std::pair<const char*, const char*> messages[] = {
        {"a FIFO", "not a regular file"},
        {"a link to /dev/zero", "not a regular file"},
        {"a 1 GB sparse file", "too big"},
        {"a folder", "is a folder"},
    };
    // Every kind of file must be refused without hanging: opening a FIFO that has no writer can
    // block, and /dev/zero has no end. The message is compared only for the kinds listed above.
    for (const AwkwardFile& f : awkwardFiles()) {
        SCOPED_TRACE(f.what);
        // The previous kind may have been a folder, which a plain remove would not delete once it
        // has contents.
        std::filesystem::remove_all(path);
        f.make(path);
        Replay back;
        std::string error;
        EXPECT_RETURNS_PROMPTLY(Replay::load(path, back, error));
        EXPECT_FALSE(Replay::load(path, back, error));
        for (const auto& [what, message] : messages)
            if (std::string(what) == f.what) {
                EXPECT_NE(error.find(message), std::string::npos) << error;
            }
    }
    std::filesystem::remove_all(path);
    std::ofstream(path).close();
    Replay back;
    std::string error;
    EXPECT_FALSE(Replay::load(path, back, error));
    EXPECT_NE(error.find("is empty"), std::string::npos) << error;
}

TEST_F(ReplayFiles, AFailedWriteSaysWhyAndTemporariesOfAKilledOneAreRemoved) {
    std::string why;
    EXPECT_FALSE(sample().save((dir / "no-such-folder" / "run.txt").string(), &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    // A disk that fills in the middle of the file: the old replay stays, no temporary is left.
    const std::string path = (dir / "run.txt").string();
    ASSERT_TRUE(sample().save(path));
    // The statement runs in a child process, so the file size limit ends with it and the parent
    // can inspect the folder afterwards. The child exits with 0 only if save failed and gave the
    // text for a full disk as its reason; a save that succeeds under the limit exits with 1.
    EXPECT_EXIT(
        {
            limitFileSizeTo(100);
            std::string reason;
            const bool saved = sample().save(path, &reason);
            ::_exit(!saved && reason == std::strerror(ENOSPC) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::load(path, back, error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove(path);

    const std::string folder = dir.string() + "/";
    // The names to be removed are a replay's file name, a dot and six letters or digits. The three
    // kept ones each differ in one way: no suffix, a suffix of four letters, or a file that is not
    // a replay.
    for (const char* name : {"replay_last.txt.a1B2c3", "replay_best.txt.XyZ789"})
        std::ofstream(folder + name) << "version 1\n";
    for (const char* name : {"replay_last.txt", "replay_last.txt.keep", "notes.txt.a1B2c3"})
        std::ofstream(folder + name) << "kept";
    EXPECT_EQ(Replay::removeStaleTemporaries(folder), 2);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.txt.a1B2c3", "replay_last.txt", "replay_last.txt.keep"}));
}

TEST_F(ReplayFiles, ARunOfAnotherCourseOrLevelTableIsRefusedWithTheReason) {
    const std::string course = copyOf(TEST_RESOURCES "/data/ring_levels.tmx", "course.tmx");
    const std::string levels = copyOf(TEST_RESOURCES "/data/ring_levels.csv", "levels.csv");
    GameLayer::setCourseFile(course);
    Level::setTableFile(levels);
    Replay r = sample();
    r.courseDigest = Replay::currentCourseDigest();
    r.levelsDigest = Replay::currentLevelsDigest();
    r.rulesDigest = Replay::currentRulesDigest();
    EXPECT_EQ(r.courseDigest.rfind("fnv1a64:", 0), 0u) << r.courseDigest;
    EXPECT_EQ(r.whyNotPlayable(), "");
    // The shipped course is the same file under another name: the same game.
    GameLayer::setCourseFile("data/ring_levels.tmx");
    EXPECT_EQ(r.whyNotPlayable(), "");

    // One point of one piece moved is another game.
    std::string text;
    ASSERT_TRUE(engine::FileUtils::getInstance()->readFile(course, text));
    // The 8 is the length of points=" with its quote, so the inserted 0 lands directly ahead of
    // the first coordinate.
    const size_t at = text.find("points=\"") + 8;
    text.insert(at, "0");
    std::ofstream(course, std::ios::trunc) << text;
    GameLayer::setCourseFile(course);
    EXPECT_NE(r.whyNotPlayable().find("another version of the course"), std::string::npos) << r.whyNotPlayable();
    // An extra line break at the end of the table is enough to change its digest. Course and table
    // now both differ, so the message names the two together; going back to the shipped course
    // below leaves the table as the only reason.
    std::ofstream(levels, std::ios::app) << "\n";
    EXPECT_NE(r.whyNotPlayable().find("course and level table"), std::string::npos) << r.whyNotPlayable();
    GameLayer::setCourseFile("data/ring_levels.tmx");
    EXPECT_NE(r.whyNotPlayable().find("another version of the level table"), std::string::npos);
}

}  // namespace
