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
}  // namespace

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
    const char* bad[] = {"--frames abc", "--size 12",    "--window 9000x10", "--tap x@1,2",
                         "--bogus",      "--screenshot", "--replay"};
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

TEST(Player, ARecordedRunReplaysHeadlessToItsResultScreen) {
    // Start on the title, the two start taps, then no more: the ring falls onto the wire.
    std::string dir = tempDir("player-record");
    PlayerRun played = runPlayer("--headless --frames 400 --tap 10@95,144 --tap 100,106,140 --data-dir " + dir);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string replay = dir + "/replay_last.txt";
    ASSERT_TRUE(fs::exists(replay)) << played.output;
    ASSERT_TRUE(fs::exists(dir + "/replay_best.txt"));

    std::string watchDir = tempDir("player-replay");
    std::string shot = watchDir + "/result.png";
    PlayerRun watched =
        runPlayer("--headless --replay " + replay + " --screenshot " + shot + " --data-dir " + watchDir);
    EXPECT_EQ(watched.exitCode, 0) << watched.output;
    EXPECT_NE(watched.output.find(", as recorded"), std::string::npos) << watched.output;
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << "the last frame, the result screen, is captured\n" << watched.output;
    SDL_FreeSurface(img);
    EXPECT_FALSE(fs::exists(watchDir + "/replay_last.txt")) << "watching a run does not record it";
}

TEST(Player, AReplayItCannotPlayIsRefusedWithTheReason) {
    std::string dir = tempDir("player-refuse");
    auto write = [&](const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return path;
    };
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {
        {write("other_course.txt", "version 1\nseed 1\ncourse fnv1a64:0000000000000000\nlevels fnv1a64:0\ntaps 0\n"),
         "another version of the course and level table"},
        {write("garbled.txt", "version 1\nseed zz\n"), "line 2: the seed"},
        {dir + "/missing.txt", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PlayerRun r = runPlayer("--headless --replay " + c.file + " --data-dir " + dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("player: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}
