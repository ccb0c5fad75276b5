#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
struct PlayerRun {
    int exitCode;
    std::string output;
};

// Runs the real player with its output captured; one that never ends is stopped after a minute.
PlayerRun runPlayer(const std::string& args) {
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy timeout -k 5 60 ") + PLAYER_PATH + " " + args + " 2>&1";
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
            if (file.path().filename() != replacement) fs::create_symlink(file.path(), dir / "images" / file.path().filename());
        if (content) std::ofstream(dir / "images" / replacement) << content;
    }
    return dir.string();
}

TEST(Player, WithoutItsMainSpriteSheetTheGameDoesNotStart) {
    for (const std::string& resources : {resourcesWithout("noimage", "main_gameimage.png", nullptr),
                                         resourcesWithout("damaged", "main_gameimage.plist", "<plist><dict><key>frames")}) {
        SCOPED_TRACE(resources);
        PlayerRun r = runPlayer("--headless --frames 2 --resources " + resources + " --data-dir " +
                                tempDir("player-nosheet"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("GameApp: cannot start without the art of \"main_gameimage.plist\""), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("player: the game could not start"), std::string::npos) << r.output;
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
    EXPECT_NE(out.find("player: no display ("), std::string::npos) << out;
    EXPECT_EQ(out.find("no display ()"), std::string::npos) << "a reason is given: " << out;
}
