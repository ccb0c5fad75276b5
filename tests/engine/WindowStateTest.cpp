/*
 * Saves and loads the window's position, size and fullscreen flag, and checks how a saved
 * rectangle is fitted to the displays present now. Loading either gives a whole valid state or
 * nullopt; a file with one bad, repeated or missing entry is dropped as a whole. Fitting is a
 * separate step, placeWithin, which works on plain rectangles and needs neither a file nor a
 * window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/desktop/WindowState.h"
#include "support/AwkwardFiles.h"

using namespace engine::desktop;
namespace fs = std::filesystem;

namespace {
class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        // One folder per case: ctest runs the cases side by side.
        dir = fs::path(::testing::TempDir()) /
              (std::string("window-state-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left, so a test that has written nothing really starts
        // without a state file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / kWindowStateFile).string();
    }
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns.
    void write(const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
    fs::path dir;
    std::string path;
};
}  // namespace

TEST_F(WindowStateTest, RoundTrips) {
    // The second state has negative coordinates, which a window on a display left of or above the
    // first one can have.
    for (WindowState s : {WindowState{{100, 80, 640, 960}, false}, WindowState{{-1900, -20, 1200, 700}, true}}) {
        ASSERT_TRUE(saveWindowState(path, s));
        EXPECT_EQ(loadWindowState(path), s);
    }
    // Saving must leave no temporary file beside the real one.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(WindowStateTest, AMissingOrDamagedFileIsIgnored) {
    EXPECT_EQ(loadWindowState(path), std::nullopt);
    const char* damaged[] = {
        "",
        "\x89PNG\r\n\x1a\n",
        "x=100\ny=80\nwidth=640\nheight=960\n",  // cut short
        "x=100\ny=80\nwidth=abc\nheight=960\nfullscreen=0\n",
        "x=100\ny=80\nwidth=0\nheight=960\nfullscreen=0\n",  // no window is that small
        "x=100\ny=80\nwidth=640\nheight=99999999\nfullscreen=0\n",
        "x=100\ny=80\nwidth=640\nheight=960\nfullscreen=2\n",
        "x=100\nx=5\ny=80\nwidth=640\nheight=960\nfullscreen=0\n",
        "x=100 y=80 width=640 height=960 fullscreen=0\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        write(text);
        EXPECT_EQ(loadWindowState(path), std::nullopt);
    }
}

TEST_F(WindowStateTest, PlacedOnTheDisplayItOverlapsMost) {
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    // Rectangles are x, y, width, height. The second display ends at 1920 + 1280 = 3200, so a
    // window at 2900 and 600 wide moves back to x 2600. The last case overlaps neither display and
    // goes to the first: x rises to 0, and y drops from 200 to 1050 - 960 = 90 so that the bottom
    // edge fits.
    struct Case {
        const char* name;
        ScreenRect saved, placed;
    } cases[] = {
        {"inside stays", {100, 50, 640, 960}, {100, 50, 640, 960}},
        {"on the second display stays", {2000, 10, 600, 900}, {2000, 10, 600, 900}},
        {"half off the right comes back", {2900, 100, 600, 900}, {2600, 100, 600, 900}},
        {"above the top comes down", {200, -300, 640, 960}, {200, 0, 640, 960}},
        {"too tall for its display shrinks", {2000, 0, 700, 1400}, {2000, 0, 700, 1000}},
        {"on an unplugged display goes to the first", {-3000, 200, 640, 960}, {0, 90, 640, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeWithin(c.saved, two), c.placed);
    }
}

TEST_F(WindowStateTest, AFileThatIsNoPlainSmallFileIsIgnoredAtOnce) {
    for (const AwkwardFile& f : awkwardFiles()) {
        SCOPED_TRACE(f.what);
        // Removes what the previous round made at this path; remove_all also takes a folder and
        // does not mind a missing path.
        fs::remove_all(path);
        f.make(path);
        // Loads twice: once for the time it takes, then once for the result.
        EXPECT_RETURNS_PROMPTLY(loadWindowState(path));
        EXPECT_EQ(loadWindowState(path), std::nullopt);
    }
}
