#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/GameApp.h"
#include "engine/platform/desktop/WindowFit.h"
#include "support/Pixels.h"
#include "support/Shell.h"

namespace fs = std::filesystem;

namespace {
using PlayerRun = CommandRun;

// Runs the real player with its output captured; one that never ends is stopped after a minute.
PlayerRun runPlayer(const std::string& args) {
    return runCommand(std::string("SDL_AUDIODRIVER=dummy timeout -k 5 60 ") + PLAYER_PATH + " " + args);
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
                EXPECT_EQ(pixelAt(img, x, c.h / 2), GameApp::platformConfig().barColor) << x;
            for (int x : {c.bar + 1, c.w / 2, c.w - c.bar - 2})
                EXPECT_NE(pixelAt(img, x, c.h / 2), GameApp::platformConfig().barColor) << x;
        }
        SDL_FreeSurface(img);
    }
}

// Starts the player headless for a long run, waits until the game has started (its first host
// call is in the data folder), sends it `signal` and returns how it ended.
int endedBySignal(int signal, const std::string& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string dataDir = dir;
        execl(PLAYER_PATH, PLAYER_PATH, "--headless", "--frames", "100000000", "--data-dir", dataDir.c_str(), nullptr);
        ::_exit(127);
    }
    int status = -1;
    for (int i = 0; i < 600 && !fs::exists(dir + "/host-calls.jsonl"); ++i) ::usleep(50000);
    ::kill(pid, signal);
    for (int i = 0; i < 600; ++i, ::usleep(50000))
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the player did not end on signal " << signal;
    return status;
}

TEST(Player, HeadlessItEndsOnSigtermAndSigintAndFlushesAsAWindowDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string dir = tempDir("player-signal");
        const int status = endedBySignal(signal, dir);
        EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::exists(dir + "/settings.xml")) << "the store is flushed on the way out";
    }
}

TEST(Player, BadOptionsFailWithAClearMessage) {
    const std::string data = " --data-dir " + tempDir("player-bad");
    const struct {
        std::string args;
        const char* says;
    } bad[] = {
        {"--headless --frames abc", "--frames wants a whole number"},
        {"--headless --size 12", "--size wants WxH"},
        {"--headless --tap x@1,2", "--tap wants FRAME[@X,Y]"},
        {"--headless --bogus", "unknown option"},
        {"--headless --screenshot", "--screenshot needs a value"},
        {"--headless --window 9000x10", "--window"},
        {"--headless --replay", "--replay needs a value"},
        // Beyond a long: strtol would have saturated, and a run of that many frames never ends.
        {"--headless --frames 99999999999999999999" + data, "--frames wants a whole number from 0 to"},
        {"--headless --tap 99999999999999999999 --frames 1" + data, "--tap wants FRAME[@X,Y] (FRAME from 0 to"},
        {"--headless --tap 5@1e999,2 --frames 1" + data, "--tap wants FRAME[@X,Y]"},
        // An empty folder would have been the user's own data folder.
        {"--headless --frames 1 --data-dir ''", "--data-dir needs a value, got an empty one"},
        {"--headless --frames 1 --resources ''" + data, "--resources needs a value, got an empty one"},
        // A window would ignore them and run until it is closed.
        {"--frames 5" + data, "--frames, --tap and --screenshot work only with --headless"},
        {"--tap 5" + data, "--frames, --tap and --screenshot work only with --headless"},
        {"--screenshot /tmp/never.png" + data, "--frames, --tap and --screenshot work only with --headless"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args);
        PlayerRun r = runPlayer(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(std::string("player: ") + c.says), std::string::npos) << r.output;
    }
}

TEST(Player, AScreenshotThatIsNotWrittenFailsTheRun) {
    const std::string dir = tempDir("player-noshot");
    for (const std::string& args : {std::string("--frames 2 --screenshot ") + dir + "/no/such/folder/a.png",
                                    std::string("--frames 0 --screenshot ") + dir + "/a.png"}) {
        SCOPED_TRACE(args);
        PlayerRun r = runPlayer("--headless " + args + " --data-dir " + dir);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("player: could not write the screenshot"), std::string::npos) << r.output;
    }
}

TEST(Player, ARelativeResourceFolderLoadsTheArt) {
    const std::string dir = tempDir("player-relative");
    const std::string relative = fs::relative(TEST_RESOURCES, fs::current_path()).string();
    PlayerRun r = runPlayer("--headless --frames 2 --resources " + relative + " --data-dir " + dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("cannot"), std::string::npos) << r.output;
}

// A resource folder like the game's, but for one file of the main sprite sheet.
std::string resourcesWithout(const std::string& name, const std::string& replacement, const char* content) {
    const fs::path dir = tempDir("player-res-" + name);
    for (const auto& folder : fs::directory_iterator(TEST_RESOURCES)) {
        if (folder.path().filename() != "images") {
            fs::create_directory_symlink(folder.path(), dir / folder.path().filename());
            continue;
        }
        fs::create_directories(dir / "images");
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.path().filename() != replacement)
                fs::create_symlink(file.path(), dir / "images" / file.path().filename());
        if (content) std::ofstream(dir / "images" / replacement) << content;
    }
    return dir.string();
}

TEST(Player, WithoutItsMainSpriteSheetTheGameDoesNotStart) {
    for (const std::string& resources :
         {resourcesWithout("noimage", "main_gameimage.png", nullptr),
          resourcesWithout("damaged", "main_gameimage.plist", "<plist><dict><key>frames")}) {
        SCOPED_TRACE(resources);
        PlayerRun r =
            runPlayer("--headless --frames 2 --resources " + resources + " --data-dir " + tempDir("player-nosheet"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("GameApp: cannot start without the art of \"main_gameimage.plist\""), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("player: the game could not start"), std::string::npos) << r.output;
    }
}

TEST(Player, WithoutADisplayItSaysSoAndNamesTheHeadlessOptions) {
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 ") + PLAYER_PATH +
                      " --data-dir " + tempDir("player-nodisplay");
    CommandRun r = runCommand(cmd);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("player: no display ("), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no display ()"), std::string::npos) << "a reason is given: " << r.output;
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
