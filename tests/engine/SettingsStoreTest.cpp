/*
 * Runs the settings store against a real file in a temporary folder: values and types across a
 * reload, damaged files, flushes that fail or are killed, and leftover temporaries. The store is a
 * process-wide singleton that finds its file through the writable path of FileUtils, so the
 * fixture redirects that path before a test and puts it back afterwards. The usual course is to
 * set values, flush, then drop the instance and fetch it again, which forces a fresh load from
 * disk. Log lines are collected in the fixture, so tests can also check what was reported and how
 * often.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/AwkwardFiles.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets an empty writable folder of its own and a store that reads from it.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The path is switched before the old instance is dropped, so the next getInstance() looks in
    // the new folder. Process id and test name in the folder name keep test processes running side
    // by side apart.
    void SetUp() override {
        fu = engine::FileUtils::getInstance();
        savedWritable = fu->getWritablePath();
        dir = fs::temp_directory_path() / ("settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // create_directories() accepts a folder that already exists, so without this a leftover
        // with the same name would bring its old files into the test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fu->setWritablePath(dir.string());
        file = dir / "settings.xml";
        SettingsStore::resetInstance();
        engine::setLogQuiet(true);
        // The sink holds this fixture's address, so it must be taken out before the fixture is
        // destroyed; TearDown() does that.
        engine::setLogSink([this](const std::string& l) { logLines.push_back(l); });
    }
    // The rename function and the listener are static and outlive a test, while the lambdas
    // installed there refer to the test's local variables. They are cleared first, before anything
    // below could call them.
    void TearDown() override {
        SettingsStore::setRenameFunctionForTesting(nullptr);
        SettingsStore::setFlushListener(nullptr);
        SettingsStore::resetInstance();
        engine::setLogSink(nullptr);
        fu->setWritablePath(savedWritable);
        fs::remove_all(dir);
    }
    // What a restarted game would see.
    SettingsStore* reopen() {
        // The instance is replaced here, so tests go on with the returned pointer and not with one
        // fetched earlier.
        SettingsStore::resetInstance();
        return SettingsStore::getInstance();
    }
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order. Sorting lets a test compare the whole listing,
        // so an unexpected extra file fails it as well.
        std::sort(names.begin(), names.end());
        return names;
    }
    engine::FileUtils* fu = nullptr;
    std::string savedWritable;
    fs::path dir, file;
    std::vector<std::string> logLines;
};

// A first start is no error: defaults come back, reading creates no file, and nothing is logged.
TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStore) {
    SettingsStore* s = SettingsStore::getInstance();
    EXPECT_EQ(s->getFilePath(), file.string());
    EXPECT_TRUE(s->getBoolForKey("sound_state", true));
    EXPECT_EQ(s->getIntegerForKey("count", 7), 7);
    EXPECT_EQ(s->getStringForKey("name", "none"), "none");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesAcrossARestart) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setBoolForKey("on", true);
    s->setBoolForKey("off", false);
    // Both ends of the int range. INT_MIN has no positive counterpart in an int, so a reader that
    // parses the digits first and negates afterwards would fail on it.
    s->setIntegerForKey("min", INT_MIN);
    s->setIntegerForKey("max", INT_MAX);
    s->setFloatForKey("tenth", 0.1f);
    s->setFloatForKey("tiny", -1.17549435e-38f);
    // A string that looks like a number must stay a string: the integer read below expects -1, not
    // 12.
    s->setStringForKey("text", "12");
    // The second set replaces both value and type. After the reload the string is found, and an
    // integer read gives its default instead of the old 1.
    s->setIntegerForKey("changed", 1);
    s->setStringForKey("changed", "now a string");
    ASSERT_TRUE(s->flush());

    s = reopen();
    EXPECT_TRUE(s->getBoolForKey("on", false));
    EXPECT_FALSE(s->getBoolForKey("off", true));
    EXPECT_EQ(s->getIntegerForKey("min", 0), INT_MIN);
    EXPECT_EQ(s->getIntegerForKey("max", 0), INT_MAX);
    // Exact comparison is intended. 0.1f has no finite binary form, so the file must carry enough
    // digits (nine significant ones suffice for a float) to give back the same bits.
    EXPECT_EQ(s->getFloatForKey("tenth", 0), 0.1f);
    EXPECT_EQ(s->getFloatForKey("tiny", 0), -1.17549435e-38f);
    EXPECT_EQ(s->getStringForKey("changed", ""), "now a string");

    // A key read as another type than it was stored with gives the default.
    EXPECT_EQ(s->getIntegerForKey("text", -1), -1);
    EXPECT_EQ(s->getFloatForKey("max", -1), -1);
    EXPECT_EQ(s->getIntegerForKey("tenth", -1), -1);
    EXPECT_TRUE(s->getBoolForKey("max", true));
    EXPECT_EQ(s->getStringForKey("on", "dflt"), "dflt");
    EXPECT_EQ(s->getIntegerForKey("changed", -1), -1);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsStoreTest, AwkwardStringsRoundTrip) {
    // Each entry strains the XML in its own way. Markup and quotes need escaping, a parser turns
    // raw line breaks and tabs in an attribute into spaces, and XML 1.0 does not allow the bell
    // and escape characters even as references. Keys have to survive as well as values.
    const std::pair<std::string, std::string> entries[] = {
        {"unicode", "日本語 ✓ émoji 🎵 ‚"},         {"markup", "<a href=\"x\">&amp;</a> 'q'"},
        {"spaces", "  lead and trail  "},          {"lines", "one\ntwo\r\nthree\tfour"},
        {"control", "bell\x07 esc\x1b"},           {"empty", ""},
        {"キー with space", "key is unicode too"},
    };
    SettingsStore* s = SettingsStore::getInstance();
    for (auto& [k, v] : entries) s->setStringForKey(k, v);
    ASSERT_TRUE(s->flush());
    s = reopen();
    // The default "absent" tells a stored empty string from a key that was lost.
    for (auto& [k, v] : entries) EXPECT_EQ(s->getStringForKey(k, "absent"), v) << k;
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndTheGameGoesOn) {
    // Some contents are broken XML, others are well formed but have a wrong root, value or type,
    // or lack a key. The truncated one has a complete entry a=1 before the cut, and still the
    // default 5 is expected: nothing is taken from a damaged file. 4294967296 is 2^32, which would
    // become 0 if simply cut to 32 bits. The binary case passes its length because its first byte
    // is a NUL.
    const std::pair<const char*, std::string> damaged[] = {
        {"truncated", "<?xml version=\"1.0\"?>\n<settings>\n  <int key=\"a\" value=\"1\"/>\n  <int ke"},
        {"empty", ""},
        {"binary", std::string("\0\x01\xff\xfe", 4)},
        {"other root", "<map/>"},
        {"bad int", "<settings><int key=\"a\" value=\"12x\"/></settings>"},
        {"int too big", "<settings><int key=\"a\" value=\"4294967296\"/></settings>"},
        {"bad bool", "<settings><bool key=\"a\" value=\"maybe\"/></settings>"},
        {"unknown type", "<settings><double key=\"a\" value=\"1\"/></settings>"},
        {"no key", "<settings><string value=\"x\"/></settings>"},
    };
    for (const auto& [what, content] : damaged) {
        SCOPED_TRACE(what);
        // Empties the folder of the copy kept by the previous case, which would spoil the file
        // counts below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(file, std::ios::binary) << content;
        logLines.clear();

        SettingsStore* s = reopen();
        EXPECT_EQ(s->getIntegerForKey("a", 5), 5);
        // One line per damaged file, and it has to name both the original path and the name the
        // bytes were moved to.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(file.string()), std::string::npos) << logLines[0];

        // The damaged bytes are kept beside, under another name.
        auto names = filesInDir();
        ASSERT_EQ(names.size(), 1u);
        // rfind() with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(names[0].rfind("settings.xml.damaged-", 0), 0u) << names[0];
        EXPECT_EQ(readText(dir / names[0]), content);
        EXPECT_NE(logLines[0].find(names[0]), std::string::npos) << logLines[0];

        s->setIntegerForKey("a", 6);
        ASSERT_TRUE(s->flush());
        EXPECT_EQ(reopen()->getIntegerForKey("a", 5), 6);
        // The new settings.xml and the copy kept aside: the flush neither removed the copy nor
        // left a temporary.
        EXPECT_EQ(filesInDir().size(), 2u);
    }
}

// The two loads follow each other at once, so a name made only from the time in seconds could be
// the same for both and the second move would overwrite the first.
TEST_F(SettingsStoreTest, SecondDamagedFileDoesNotReplaceTheFirstOneKeptAside) {
    for (int i = 0; i < 2; ++i) {
        std::ofstream(file, std::ios::binary) << "broken " << i;
        reopen();
    }
    auto names = filesInDir();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(readText(dir / names[0]), readText(dir / names[1]));
}

TEST_F(SettingsStoreTest, InterruptedFlushLeavesTheOldFileIntact) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setIntegerForKey("best", 100);
    ASSERT_TRUE(s->flush());
    const std::string before = readText(file);

    s->setIntegerForKey("best", 200);
    int calls = 0;
    // Stands in for the rename that puts the new content in place, and fails as rename(2) does,
    // with -1 and errno set. The count shows that flush() got as far as the rename and did not try
    // it twice.
    SettingsStore::setRenameFunctionForTesting([&](const char*, const char* to) {
        ++calls;
        EXPECT_EQ(std::string(to), file.string());
        errno = EIO;
        return -1;
    });
    logLines.clear();
    EXPECT_FALSE(s->flush());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readText(file), before);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"settings.xml"});  // no temporary file left behind
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find(file.string()), std::string::npos);

    // A restart then sees the last good state; a later flush that works writes the new one.
    SettingsStore::setRenameFunctionForTesting(nullptr);
    // 200 is not set again here, so the failed flush must have kept the change as still to be
    // written.
    EXPECT_TRUE(s->flush());
    EXPECT_EQ(reopen()->getIntegerForKey("best", 0), 200);
}

// A browser page copies the file to its persistent storage when told: only after a flush that
// wrote it, and with the new content already in place.
TEST_F(SettingsStoreTest, FlushListenerHearsEachFlushThatWroteTheFile) {
    SettingsStore* s = SettingsStore::getInstance();
    const fs::path file = fs::path(s->getFilePath());
    std::vector<std::string> seen;
    // The file is read inside the call, so each entry shows what was on disk at that moment and
    // not what was there once flush() had returned.
    SettingsStore::setFlushListener([&] { seen.push_back(readText(file)); });

    s->setIntegerForKey("best", 100);
    ASSERT_TRUE(s->flush());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("value=\"100\""), std::string::npos) << seen[0];

    s->setIntegerForKey("best", 200);
    SettingsStore::setRenameFunctionForTesting([](const char*, const char*) {
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(s->flush());
    EXPECT_EQ(seen.size(), 1u) << "a flush that failed wrote nothing to copy";
}

TEST_F(SettingsStoreTest, TemporariesOfCutShortFlushesAreRemovedWhenTheStoreLoads) {
    // Leaves a valid settings.xml, even from a store without values, so the load below has nothing
    // to report but the removal.
    ASSERT_TRUE(SettingsStore::getInstance()->flush());
    // Only the two names with exactly six letters or digits after "settings.xml." go, the form
    // mkstemp() gives. Five characters, a backup, a damaged copy and an unrelated file must stay.
    for (const char* name : {"settings.xml.Ab12Cd", "settings.xml.zzzzzz", "settings.xml.damaged-20260101-000000",
                             "settings.xml.bak", "settings.xml.abcde", "notes.txt"})
        std::ofstream(dir / name) << "x";
    logLines.clear();
    reopen();
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"notes.txt", "settings.xml", "settings.xml.abcde",
                                                      "settings.xml.bak", "settings.xml.damaged-20260101-000000"}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("removed 2 temporary files"), std::string::npos) << logLines[0];
}

// A child process writes rising scores through the store and reports each flush that returned;
// it is killed at random moments. After each kill the next load must find the last reported
// score or a later one, a file that reads, and no temporary left.
TEST_F(SettingsStoreTest, KilledMidWriteLosesNoFlushedValueAndLeavesNoTemporary) {
    // The fixed seed repeats the same waits in each run, but where in a flush a kill lands still
    // depends on scheduling.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> waitMicroseconds(0, 20000);
    int next = 1, killsAfterAFlush = 0;
    for (int kill = 0; kill < 40; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Dropped before the fork so that the child loads the file itself instead of inheriting
        // the parent's instance.
        SettingsStore::resetInstance();
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        const int first = next;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(acks[0]);
            SettingsStore* store = SettingsStore::getInstance();
            for (int score = first;; ++score) {
                store->setIntegerForKey("best", score);
                // A score goes into the pipe only once its flush has returned true. So small a
                // write to a pipe is atomic, so the parent cannot read half a number. _exit() ends
                // the child without running the exit handlers copied from the test process.
                if (store->flush() && ::write(acks[1], &score, sizeof score) != sizeof score) ::_exit(1);
            }
        }
        ::close(acks[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        // The child is dead and the parent has closed its own write end, so read() returns 0 after
        // the last score instead of blocking. acked stays 0 if no score was reported.
        int acked = 0, score = 0;
        while (::read(acks[0], &score, sizeof score) == sizeof score) acked = score;
        ::close(acks[0]);

        logLines.clear();
        SettingsStore* store = reopen();
        const int stored = store->getIntegerForKey("best", 0);
        // The file may be ahead of the report: killed between flushing 57 and writing it to the
        // pipe, the child leaves acked at 56 and stored at 57.
        if (acked > 0) {
            EXPECT_GE(stored, acked);
        }
        // A line about removed temporaries is expected after a kill, so only a report of damage
        // fails.
        for (const std::string& line : logLines) EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        std::vector<std::string> expected;
        // There may be no file yet if the kills so far all came before a first flush was done.
        if (fs::exists(file)) expected.push_back("settings.xml");
        EXPECT_EQ(filesInDir(), expected);
        if (acked > 0) ++killsAfterAFlush;
        // Starts above both numbers, so scores rise across rounds and a file left from an earlier
        // round cannot pass for a newly reported score.
        next = std::max(stored, acked) + 1;
    }
    EXPECT_GT(killsAfterAFlush, 0) << "every kill came before the first flush: the test saw nothing";
}

TEST_F(SettingsStoreTest, ResetReadsTheFileOfTheCurrentWritableFolder) {
    SettingsStore::getInstance()->setIntegerForKey("where", 1);
    ASSERT_TRUE(SettingsStore::getInstance()->flush());
    fu->setWritablePath((dir / "other").string());
    SettingsStore* s = reopen();
    EXPECT_EQ(s->getFilePath(), (dir / "other/settings.xml").string());
    // The key exists only in the first folder's file, so the default shows that nothing was
    // carried over.
    EXPECT_EQ(s->getIntegerForKey("where", 0), 0);
}
}  // namespace

TEST_F(SettingsStoreTest, AFileThatIsNoPlainSmallFileIsSetAsideAtOnce) {
    for (const AwkwardFile& f : awkwardFiles()) {
        SCOPED_TRACE(f.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        f.make(file.string());
        // Checked for a prompt return first, since the plain reopen() further down would wait for
        // as long as such a file held it up.
        EXPECT_RETURNS_PROMPTLY(reopen());
        // The child has moved it aside: made again for this process.
        fs::remove_all(dir);
        fs::create_directories(dir);
        f.make(file.string());
        logLines.clear();
        SettingsStore* s = reopen();
        EXPECT_EQ(s->getIntegerForKey("a", 5), 5);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("settings.xml.damaged-"), std::string::npos) << logLines[0];
        s->setIntegerForKey("a", 6);
        // The flush must be able to put an ordinary file where the awkward one stood, and the next
        // line reads it back.
        ASSERT_TRUE(s->flush());
        EXPECT_EQ(reopen()->getIntegerForKey("a", 5), 6);
    }
}
