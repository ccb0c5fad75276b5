/*
 * Checks how FileUtils turns names into paths and files into bytes: the search through root and
 * search paths, the refusal of names that leave the root, the writable folder and the size caps.
 * Each test builds a small resource tree in a temporary folder and points the shared instance at
 * it. Root and search paths are saved first and put back afterwards, because the instance outlives
 * the test. Log lines are collected through a sink, so that refusals can be checked by their
 * wording and number.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/TextureCache.h"
#include "support/AwkwardFiles.h"

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {
void writeFile(const fs::path& p, const std::string& text) {
    // The folders come first, since ofstream creates a file but not the folders above it.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A resource tree of its own in a temporary folder, with the game's search paths; the shared
// instance is put back as it was afterwards.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = FileUtils::getInstance();
        savedRoot = fu->getResourceRoot();
        savedPaths = fu->getSearchPaths();
        // The process id keeps test programs that run at the same time apart; remove_all then
        // clears what an earlier process with the same id may have left.
        base = fs::temp_directory_path() / ("fileutils-" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "Resources";
        writeFile(root / "data/ring_levels.tmx", "tmx");
        writeFile(root / "sounds/SE_Enter.mp3", "mp3");
        writeFile(root / "images/loading/main_gameimage_loading.plist", "plist");
        // The same name lies in two search folders with different text, so the order of the search
        // paths decides which is found.
        writeFile(root / "particle/both.png", "from particle");
        writeFile(root / "images/both.png", "from images");
        writeFile(root / "at_root.txt", "root");
        // Lies beside the root, not in it: the target for names that climb out.
        writeFile(base / "outside.txt", "secret");
        fu->setResourceRoot(root.string());
        fu->setSearchPaths({"particle", "images", "data", "fonts", "sounds"});
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& l) { logLines.push_back(l); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first.
        engine::setLogSink(nullptr);
        fu->setResourceRoot(savedRoot);
        fu->setSearchPaths(savedPaths);
        fs::remove_all(base);
    }
    FileUtils* fu = nullptr;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    fs::path base, root;
    std::vector<std::string> logLines;
};

struct ResolveCase {
    const char* name;
    const char* expected;  // relative to the root; nullptr when nothing may be found
};

TEST_F(FileUtilsTest, ResolvesThroughRootAndSearchPathsInOrder) {
    // A bare name is looked for in each search folder, and a name with a folder of its own works
    // there too: loading/... is found under images. The ".." in images/../data is allowed because
    // the path stays inside the root.
    const ResolveCase cases[] = {
        {"data/ring_levels.tmx", "data/ring_levels.tmx"},
        {"ring_levels.tmx", "data/ring_levels.tmx"},
        {"SE_Enter.mp3", "sounds/SE_Enter.mp3"},
        {"loading/main_gameimage_loading.plist", "images/loading/main_gameimage_loading.plist"},
        {"both.png", "particle/both.png"},  // first search path wins
        {"at_root.txt", "at_root.txt"},
        {"images/../data/ring_levels.tmx", "data/ring_levels.tmx"},
        {"missing.png", nullptr},
        {"data", nullptr},  // a folder is not a file
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = fu->fullPathForFilename(c.name);
        if (!c.expected) {
            // An empty path means not found, and isFileExist has to agree with it.
            EXPECT_EQ(got, "");
            EXPECT_FALSE(fu->isFileExist(c.name));
        } else {
            ASSERT_NE(got, "");
            // Compared as files, not as text, because the same file can be spelled in several
            // ways.
            EXPECT_TRUE(fs::equivalent(got, root / c.expected));
        }
    }
}

TEST_F(FileUtilsTest, NamesClimbingOutOfTheRootAreRefusedAndLogged) {
    // Each name ends one folder above the root: data/../../outside.txt goes down one and up two.
    // The file does exist there, so an empty answer can only come from the refusal.
    for (const char* name : {"../outside.txt", "data/../../outside.txt", "images/../../outside.txt"}) {
        SCOPED_TRACE(name);
        logLines.clear();
        EXPECT_EQ(fu->fullPathForFilename(name), "");
        std::string text = "untouched";
        EXPECT_FALSE(fu->readFile(name, text));
        EXPECT_EQ(text, "untouched");
        ASSERT_FALSE(logLines.empty());
        // The line has to carry the name as it was asked for, so that the caller using it can be
        // found.
        EXPECT_NE(logLines[0].find(name), std::string::npos) << logLines[0];
    }
}

TEST_F(FileUtilsTest, AbsolutePathsAreTakenAsTheyAreWhenTheyExist) {
    std::string abs = (base / "outside.txt").string();
    // An absolute path skips the root and the search paths, so even a file beside the root is
    // found this way.
    EXPECT_EQ(fu->fullPathForFilename(abs), abs);
    EXPECT_EQ(fu->fullPathForFilename((base / "nothing.txt").string()), "");
}

TEST_F(FileUtilsTest, ReadsWholeFilesByteForByte) {
    // The length is given because the text holds a zero byte. Together with the line ending and
    // the byte 255 it shows that nothing is cut off or converted on the way.
    std::string bytes("a\0b\r\n\xff", 6);
    writeFile(root / "data/bytes.bin", bytes);
    std::string text;
    ASSERT_TRUE(fu->readFile("bytes.bin", text));
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(fu->getStringFromFile("bytes.bin"), bytes);
    EXPECT_EQ(fu->getDataFromFile("bytes.bin"), std::vector<uint8_t>(bytes.begin(), bytes.end()));

    text = "untouched";
    EXPECT_FALSE(fu->readFile("missing.bin", text));
    EXPECT_EQ(text, "untouched");
    // getDataFromFile has no error result; a missing file reads as empty.
    EXPECT_TRUE(fu->getDataFromFile("missing.bin").empty());
}

TEST_F(FileUtilsTest, ARelativeRootGivesPathsThatResolveToThemselves) {
    // A sprite sheet's image path is built from the sheet's resolved path and resolved again.
    fu->setResourceRoot(fs::relative(root, fs::current_path()).string());
    const std::string path = fu->fullPathForFilename("both.png");
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    // A relative path would be put under the root a second time and not be found there.
    EXPECT_EQ(fu->fullPathForFilename(path), path);
    EXPECT_TRUE(fs::equivalent(path, root / "particle/both.png"));
}

TEST_F(FileUtilsTest, DefaultRootIsTheSourceTreesResources) {
    // The test program sits in a build folder of the source tree, so both ways lead there.
    fu->setResourceRoot("");
    // Setting an empty root asks for the default one. equivalent compares the folders themselves,
    // whatever the spelling of their paths.
    EXPECT_TRUE(fs::equivalent(fu->getResourceRoot(), TEST_RESOURCES)) << fu->getResourceRoot();
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndIsCreated) {
    std::string saved = fu->getWritablePath();
    // Neither folder exists yet and one has a space in its name, so the whole chain has to be
    // created.
    fs::path dir = base / "data dir/nested";
    fu->setWritablePath(dir.string());
    std::string got = fu->getWritablePath();
    // The slash lets callers append a file name directly.
    EXPECT_EQ(got, dir.string() + "/");
    EXPECT_TRUE(fs::is_directory(dir));

    // The default follows the user's data folder, named by the game.
    fu->setDataFolderName("maker", "some-game");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the string that getenv returned.
    std::string keep = oldXdg ? oldXdg : "";
    // The variable and the folder name are both in place before the default path is asked for with
    // an empty string.
    setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
    fu->setWritablePath("");
    got = fu->getWritablePath();
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(got.rfind((base / "xdg").string(), 0), 0u) << got;
    EXPECT_EQ(got.back(), '/');
    EXPECT_NE(got.find("some-game"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(got));
    fu->setDataFolderName("", "");
    if (oldXdg)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    fu->setWritablePath(saved);
}
}  // namespace

TEST_F(FileUtilsTest, ReadsOnlyRegularFilesUpToTheirCap) {
    const std::string small = (base / "small.txt").string();
    writeFile(small, "twelve bytes");
    std::string out = "kept";
    // The cap is inclusive: 12 bytes pass with a cap of 12 and give EFBIG with 11. The result is 0
    // on success, otherwise an errno value or kNotRegular.
    EXPECT_EQ(FileUtils::readRegularFile(small, 12, out), 0);
    EXPECT_EQ(out, "twelve bytes");
    out = "kept";
    EXPECT_EQ(FileUtils::readRegularFile(small, 11, out), EFBIG);
    EXPECT_EQ(out, "kept") << "nothing is half read";
    EXPECT_EQ(FileUtils::readRegularFile((base / "missing").string(), 100, out), ENOENT);
    const std::pair<const char*, int> expected[] = {
        {"a FIFO", FileUtils::kNotRegular},
        {"a link to /dev/zero", FileUtils::kNotRegular},
        {"a 1 GB sparse file", EFBIG},
        {"a folder", EISDIR},
    };
    for (const AwkwardFile& f : awkwardFiles()) {
        SCOPED_TRACE(f.what);
        const std::string path = (base / "awkward").string();
        // The same path serves for each kind, and remove_all also clears it when the last one was
        // a folder.
        fs::remove_all(path);
        f.make(path);
        // Opening a FIFO normally waits for a writer, and /dev/zero never ends, so the prompt
        // return is checked first. The second call then fetches the code.
        EXPECT_RETURNS_PROMPTLY(FileUtils::readRegularFile(path, 1 << 20, out));
        const int err = FileUtils::readRegularFile(path, 1 << 20, out);
        // A kind that is not in the table is held only to returning promptly and having a
        // description for its error.
        for (const auto& [what, code] : expected)
            if (std::string(what) == f.what) {
                EXPECT_EQ(err, code) << FileUtils::describeReadError(err, 1 << 20);
            }
        EXPECT_FALSE(FileUtils::describeReadError(err, 1 << 20).empty());
    }
}

// SDL's loaders read images, fonts and sounds from a path themselves: a file over its kind's cap
// is refused before they see it, in one line naming it; a file of exactly the cap is still found.
TEST_F(FileUtilsTest, TheLoadersRefuseAFileOverItsKindsCapInOneLine) {
    struct Kind {
        const char* name;
        size_t cap;
        const char* said;
        std::function<void(const std::string&)> load;
    };
    const Kind kinds[] = {
        {"images/huge.png", FileUtils::kMaxImageBytes, "bigger than 32 MB",
         [](const std::string& n) { EXPECT_FALSE(engine::TextureCache::getInstance()->addImage(n)); }},
        {"fonts/huge.ttf", FileUtils::kMaxFontBytes, "bigger than 16 MB",
         [](const std::string& n) { EXPECT_EQ(engine::FontCache::getInstance()->getFont(n, 20), nullptr); }},
        {"sounds/huge.mp3", FileUtils::kMaxSoundBytes, "bigger than 32 MB",
         [](const std::string& n) { engine::AudioEngine::getInstance()->preloadEffect(n); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const fs::path file = root / k.name;
        writeFile(file, "");
        // One byte over, the smallest size that must be refused.
        fs::resize_file(file, k.cap + 1);  // sparse: costs no disk
        EXPECT_EQ(fu->fullPathForFilename(k.name, k.cap), "");
        // Cleared after the direct lookup, so that only the loader's own lines are counted.
        logLines.clear();
        k.load(k.name);
        int naming = 0;
        for (const std::string& line : logLines)
            if (line.find(file.string()) != std::string::npos || line.find(k.name) != std::string::npos) {
                // A line counts if it has the full path or the short name, but must then give the
                // full path and the size limit. The loader and the lookup beneath it may not both
                // report the same file.
                ++naming;
                EXPECT_NE(line.find(k.said), std::string::npos) << line;
                EXPECT_NE(line.find(file.string()), std::string::npos) << line;
            }
        EXPECT_EQ(naming, 1) << ::testing::PrintToString(logLines);
        fs::resize_file(file, k.cap);
        // At exactly the cap the same lookup succeeds, so the limit is inclusive here too.
        EXPECT_EQ(fu->fullPathForFilename(k.name, k.cap), file.string());
    }
    // The sound case started the shared audio engine; it is ended here so that later tests do not
    // inherit it.
    engine::AudioEngine::shutdown();
}
