#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
struct PlayerRun {
    int exitCode;
    std::string output;
};

// Runs the real player headless with its output captured.
PlayerRun runPlayer(const std::string& args) {
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + PLAYER_PATH + " " + args + " 2>&1";
    PlayerRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string tempDir(const std::string& name) {
    fs::path d = fs::path(::testing::TempDir()) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}
} // namespace

TEST(Player, HeadlessRunWritesAScreenshotOfTheLastFrame) {
    std::string dir = tempDir("player-shot");
    std::string shot = dir + "/a.png";
    PlayerRun r = runPlayer("--headless --frames 120 --tap 30 --screenshot " + shot + " --data-dir " + dir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << r.output;
    EXPECT_EQ(img->w, 640);
    EXPECT_EQ(img->h, 960);
    SDL_FreeSurface(img);
}

TEST(Player, SizeOptionSetsTheFrame) {
    std::string dir = tempDir("player-size");
    std::string shot = dir + "/b.png";
    PlayerRun r = runPlayer("--headless --size 768x1024 --frames 2 --screenshot " + shot + " --data-dir " + dir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 768);
    EXPECT_EQ(img->h, 1024);
    SDL_FreeSurface(img);
}

TEST(Player, BadOptionsFailWithAClearMessage) {
    const char* bad[] = {"--frames abc", "--size 12", "--tap x@1,2", "--bogus", "--screenshot", "--replay"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        PlayerRun r = runPlayer(std::string("--headless ") + args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find("player:"), std::string::npos) << r.output;
    }
}

TEST(Player, WithoutADisplayItSaysSoAndNamesTheHeadlessOptions) {
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 ") + PLAYER_PATH +
                      " --data-dir " + tempDir("player-nodisplay") + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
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
    PlayerRun watched = runPlayer("--headless --replay " + replay + " --screenshot " + shot + " --data-dir " + watchDir);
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
