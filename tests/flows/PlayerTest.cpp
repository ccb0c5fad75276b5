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
    const char* bad[] = {"--frames abc", "--size 12", "--tap x@1,2", "--bogus", "--screenshot"};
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
