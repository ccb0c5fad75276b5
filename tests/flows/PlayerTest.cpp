#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/desktop/WindowFit.h"
#include "support/Pixels.h"
#include "support/Shell.h"

namespace fs = std::filesystem;

namespace {
using PlayerRun = CommandRun;

// Runs the real player headless with its output captured.
PlayerRun runPlayer(const std::string& args) {
    return runCommand(std::string("SDL_AUDIODRIVER=dummy ") + PLAYER_PATH + " " + args);
}

std::string tempDir(const std::string& name) {
    fs::path d = fs::path(::testing::TempDir()) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}
} // namespace

TEST(Player, HeadlessScreenshotHasTheFramesOrTheWindowsSize) {
    struct Case {
        const char* args;
        int w, h;
        int bar;  // width of the bars beside a fitted picture
    } cases[] = {
        {"--frames 120 --tap 30", 640, 960, 0},
        {"--size 768x1024 --frames 2", 768, 1024, 0},
        {"--window 1000x960 --frames 2", 1000, 960, 180},
    };
    std::string dir = tempDir("player-shot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string shot = dir + "/shot.png";
        fs::remove(shot);
        PlayerRun r = runPlayer(std::string("--headless ") + c.args + " --screenshot " + shot + " --data-dir " + dir);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        SDL_Surface* img = loadRgba(shot);
        ASSERT_NE(img, nullptr) << r.output;
        EXPECT_EQ(img->w, c.w);
        EXPECT_EQ(img->h, c.h);
        if (c.bar) {
            for (int x : {0, c.bar - 1, c.w - c.bar, c.w - 1})
                EXPECT_EQ(pixelAt(img, x, c.h / 2), engine::desktop::kBarColor) << x;
            for (int x : {c.bar + 1, c.w / 2, c.w - c.bar - 2})
                EXPECT_NE(pixelAt(img, x, c.h / 2), engine::desktop::kBarColor) << x;
        }
        SDL_FreeSurface(img);
    }
}

TEST(Player, BadOptionsFailWithAClearMessage) {
    const char* bad[] = {"--frames abc", "--size 12", "--window 9000x10", "--tap x@1,2", "--bogus", "--screenshot"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        PlayerRun r = runPlayer(std::string("--headless ") + args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find("player:"), std::string::npos) << r.output;
    }
}

TEST(Player, WithoutADisplayItSaysSoAndNamesTheHeadlessOptions) {
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 ") + PLAYER_PATH +
                      " --data-dir " + tempDir("player-nodisplay");
    CommandRun r = runCommand(cmd);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}
