/*
 * Starts the built player as a separate process and judges it by its exit code, its printed text
 * and the files it leaves in its data folder. Most tests pass a command line to runPlayer, which
 * returns when the process has ended. Tests that need a player still running fork one themselves
 * and wait for host-calls.jsonl, the sign that the game is up, before they act on it. State passes
 * between runs only through folders, so each test takes folders of its own name from tempDir,
 * which empties them first.
 */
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
    // The arguments are pasted in as shell text: a caller can write '' for an empty value, and a
    // path with a space in it would split in two. After 60 seconds timeout sends SIGTERM, and
    // SIGKILL 5 seconds later if that did not help; it then reports a code such as 124, which no
    // test here expects.
    return runCommand(std::string("SDL_AUDIODRIVER=dummy timeout -k 5 60 ") + PLAYER_PATH + " " + args);
}

// The same name gives the same path again, emptied, so a second call with a name takes away what
// the first one's user left there.
std::string tempDir(const std::string& name) {
    fs::path d = fs::path(::testing::TempDir()) / name;
    // A folder that is not there yet is no error. Symbolic links are deleted, not followed, so
    // wiping a folder made by resourcesWithout leaves the real resources alone.
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}
}  // namespace

// The picture takes the size of the window if one is asked for. At 1000x960 the 640 wide picture
// keeps its full height, which leaves (1000 - 640) / 2 = 180 pixels of bar on each side.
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
        // All cases write to the same path; without this, the picture of the case before could
        // pass for one that was never written.
        fs::remove(shot);
        PlayerRun r = runPlayer(std::string("--headless ") + c.args + " --screenshot " + shot + " --data-dir " + dir);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        SDL_Surface* img = loadRgba(shot);
        ASSERT_NE(img, nullptr) << r.output;
        EXPECT_EQ(img->w, c.w);
        EXPECT_EQ(img->h, c.h);
        if (c.bar) {
            // For the 180 pixel bars these are columns 0, 179, 820 and 999: the outer and inner
            // edge of each bar, at half height.
            for (int x : {0, c.bar - 1, c.w - c.bar, c.w - 1})
                EXPECT_EQ(pixelAt(img, x, c.h / 2), GameApp::platformConfig().barColor) << x;
            // Here the columns are 181, 500 and 818. The picture's own first and last columns, 180
            // and 819, are left out, so a blend at the seam does not matter.
            for (int x : {c.bar + 1, c.w / 2, c.w - c.bar - 2})
                EXPECT_NE(pixelAt(img, x, c.h / 2), GameApp::platformConfig().barColor) << x;
        }
        SDL_FreeSurface(img);
    }
}

// Starts the player headless for a long run, waits until the game has started (its first host
// call is in the data folder), sends it `signal` and returns how it ended.
int endedBySignal(int signal, const std::string& dir) {
    // runPlayer would return only after the end, and a signal needs the process id of a player
    // still running, hence the fork.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string dataDir = dir;
        // The path comes twice, as the program to run and as its argv[0]. The frame count is far
        // too high to be reached, so only a signal ends the run. If the exec fails, _exit leaves
        // at once with 127 and the child never goes on as a second copy of the test program.
        execl(PLAYER_PATH, PLAYER_PATH, "--headless", "--frames", "100000000", "--data-dir", dataDir.c_str(), nullptr);
        ::_exit(127);
    }
    int status = -1;
    // Waits at most 600 x 50 ms = 30 s. Before the player has set up its own handling a signal
    // would simply kill it, so the file has to be there first; after the 30 s the signal is sent
    // anyway.
    for (int i = 0; i < 600 && !fs::exists(dir + "/host-calls.jsonl"); ++i) ::usleep(50000);
    ::kill(pid, signal);
    // WNOHANG makes waitpid return 0 while the player still runs, so this polls for another 30 s.
    // What is returned is the raw wait status, to be read with WIFEXITED and its kin. A player
    // that outlasts the loop is killed and reaped, so that none stays behind.
    for (int i = 0; i < 600; ++i, ::usleep(50000))
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // Marks the test as failed but does not leave it; the caller still gets a status, that of the
    // SIGKILL.
    ADD_FAILURE() << "the player did not end on signal " << signal;
    return status;
}

TEST(Player, HeadlessItEndsOnSigtermAndSigintAndFlushesAsAWindowDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Emptied for each signal: a host-calls.jsonl from the first round would end the wait too
        // early, and an old settings.xml would pass for a flush.
        const std::string dir = tempDir("player-signal");
        const int status = endedBySignal(signal, dir);
        // An exit code exists only if the process ended by itself, so this is asked before the
        // code is compared with 0.
        EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::exists(dir + "/settings.xml")) << "the store is flushed on the way out";
    }
}

// Options that cannot be used end with code 2, unlike a run that was accepted and then failed,
// which ends with 1.
TEST(Player, BadOptionsFailWithAClearMessage) {
    // Where a case carries this, a player that took the options after all would write here and not
    // in the user's data folder.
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
        {"--frames 5" + data, "--frames, --tap, --screenshot and --real-time work only with --headless"},
        {"--tap 5" + data, "--frames, --tap, --screenshot and --real-time work only with --headless"},
        {"--screenshot /tmp/never.png" + data,
         "--frames, --tap, --screenshot and --real-time work only with --headless"},
        {"--real-time" + data, "--frames, --tap, --screenshot and --real-time work only with --headless"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args);
        PlayerRun r = runPlayer(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        // The expected text has to follow the program's name directly, so a message that only
        // mentions the option further on does not count.
        EXPECT_NE(r.output.find(std::string("ringwire: ") + c.says), std::string::npos) << r.output;
    }
}

TEST(Player, AScreenshotThatIsNotWrittenFailsTheRun) {
    const std::string dir = tempDir("player-noshot");
    // Two ways to end up without a picture: a folder that does not exist, and a writable path with
    // 0 frames, a valid count that leaves nothing to capture.
    for (const std::string& args : {std::string("--frames 2 --screenshot ") + dir + "/no/such/folder/a.png",
                                    std::string("--frames 0 --screenshot ") + dir + "/a.png"}) {
        SCOPED_TRACE(args);
        PlayerRun r = runPlayer("--headless " + args + " --data-dir " + dir);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("ringwire: could not write the screenshot"), std::string::npos) << r.output;
    }
}

TEST(Player, ARelativeResourceFolderLoadsTheArt) {
    const std::string dir = tempDir("player-relative");
    // Relative to the working directory of the test, which the player inherits as its child
    // process.
    const std::string relative = fs::relative(TEST_RESOURCES, fs::current_path()).string();
    PlayerRun r = runPlayer("--headless --frames 2 --resources " + relative + " --data-dir " + dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The exit code alone would not show art that failed to load but did not stop the game, so the
    // output is searched for a complaint too.
    EXPECT_EQ(r.output.find("cannot"), std::string::npos) << r.output;
}

// A resource folder like the game's, but for one file of the main sprite sheet.
std::string resourcesWithout(const std::string& name, const std::string& replacement, const char* content) {
    const fs::path dir = tempDir("player-res-" + name);
    // Other folders are linked whole; only images is made as a real folder, because one of its
    // entries has to differ. Link targets are built from TEST_RESOURCES, which must be an absolute
    // path, as a relative target would be looked up from the link's own folder.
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
    // One case lacks the picture, the other has a plist that breaks off in the middle; both are
    // reported under the name of the plist.
    for (const std::string& resources :
         {resourcesWithout("noimage", "main_gameimage.png", nullptr),
          resourcesWithout("damaged", "main_gameimage.plist", "<plist><dict><key>frames")}) {
        SCOPED_TRACE(resources);
        PlayerRun r =
            runPlayer("--headless --frames 2 --resources " + resources + " --data-dir " + tempDir("player-nosheet"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("GameApp: cannot start without the art of \"main_gameimage.plist\""), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("ringwire: the game could not start"), std::string::npos) << r.output;
    }
}

TEST(Player, WithoutADisplayItSaysSoAndNamesTheHeadlessOptions) {
    // With these variables unset SDL finds no X11 or Wayland display to use. The run goes without
    // --headless, as it is the window that must fail.
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 ") + PLAYER_PATH +
                      " --data-dir " + tempDir("player-nodisplay");
    CommandRun r = runCommand(cmd);
    // Says little alone, since a run stopped by timeout is not 0 either; the messages below tell
    // the two apart.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ringwire: no display ("), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no display ()"), std::string::npos) << "a reason is given: " << r.output;
}

TEST(Player, ARecordedRunReplaysHeadlessToItsResultScreen) {
    // Start on the title, the two start taps, then no more: the ring falls onto the wire.
    std::string dir = tempDir("player-record");
    // The first --tap gives a frame and a place, the second a list of frames without one.
    PlayerRun played = runPlayer("--headless --frames 400 --tap 10@95,144 --tap 100,106,140 --data-dir " + dir);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string replay = dir + "/replay_last.txt";
    // The first run in an empty folder is also the best so far, so both replay files are expected.
    ASSERT_TRUE(fs::exists(replay)) << played.output;
    ASSERT_TRUE(fs::exists(dir + "/replay_best.txt"));

    // A folder of its own, because the one above already holds a replay_last.txt and could not
    // show whether watching wrote one.
    std::string watchDir = tempDir("player-replay");
    std::string shot = watchDir + "/result.png";
    // No --frames here: the replay itself decides when the run is over.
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
    // Returns the path, so that the table below can create each file in the same expression that
    // names it.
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
        {write("other_rules.txt",
               [] {
                   std::ifstream in(TEST_FIXTURES "/replay_pinned.txt");
                   std::string text(std::istreambuf_iterator<char>(in), {});
                   // 14 is the length of "rules fnv1a64:", so `at` is the first of the 16 hex
                   // digits. Only they are swapped: the rest of the pinned replay stays playable,
                   // and the rules alone are the reason to refuse it. The fixture must contain
                   // that line.
                   const size_t at = text.find("rules fnv1a64:") + 14;
                   text.replace(at, 16, "0123456789abcdef");
                   return text;
               }()),
         "other rules of the game"},
        {dir + "/missing.txt", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PlayerRun r = runPlayer("--headless --replay " + c.file + " --data-dir " + dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("ringwire: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(Player, TheClumsyAutopilotPlaysARunAndLeavesTheButtonsToThePlayer) {
    // The start button tapped on the title; the pilot closes the help, starts the run and plays it.
    std::string dir = tempDir("player-clumsy");
    // 3000 frames are 50 seconds of play at 60 steps a second, which has to be enough for the
    // pilot to reach a death.
    PlayerRun played = runPlayer("--headless --frames 3000 --autoplay clumsy --tap 10@95,144 --data-dir " + dir);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    std::ifstream in(dir + "/replay_last.txt");
    std::string text(std::istreambuf_iterator<char>(in), {}), line;
    ASSERT_NE(text.find("\ndeath "), std::string::npos) << "it played a run to its end\n" << played.output;
    size_t taps = 0;
    // Each line that begins with "taps" adds its number of spaces, one before each value: "taps 10
    // 20 30" gives 3. A line "taps 0" gives 1, so this counts values and is only a lower bar for
    // the taps made.
    for (size_t at = text.find("\ntaps"); at != std::string::npos; at = text.find("\ntaps", at + 1))
        for (size_t k = at + 5; k < text.size() && text[k] != '\n'; ++k) taps += text[k] == ' ';
    EXPECT_GT(taps, 3u) << text;
    // Left on the result screen: one run only.
    std::ifstream settings(dir + "/settings.xml");
    std::string stored(std::istreambuf_iterator<char>(settings), {});
    // The quote after the 1 is part of the search, so a count of 10 or 12 does not match.
    EXPECT_NE(stored.find("playCount\" value=\"1\""), std::string::npos) << stored;
}

TEST(Player, NamesItselfByItsCommandAndSaysItsVersion) {
    PlayerRun help = runPlayer("--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(help.output.rfind("Usage: ringwire [options]\n", 0), 0u) << help.output;
    for (const char* option : {"--version", "--verbose", "--replay FILE", "--autoplay", "--data-dir DIR"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    PlayerRun version = runPlayer("--version");
    EXPECT_EQ(version.exitCode, 0);
    // Compared whole: one log line more would fail it.
    EXPECT_EQ(version.output, "ringwire " RINGWIRE_VERSION "\n");
}

TEST(Player, IsQuietUnlessAskedToBeVerbose) {
    const std::string dir = tempDir("player-quiet");
    // No SDL_AUDIODRIVER: on a machine without sound the audio library has its say, unless silenced.
    CommandRun quiet = runCommand("env -u SDL_AUDIODRIVER timeout -k 5 60 " + std::string(PLAYER_PATH) +
                                  " --headless --frames 200 --tap 10@95,144 --tap 100,106,140 --data-dir " + dir);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    for (const char* debug : {"windowSize", "loaded", "starting the game", "ALSA lib", "no ads on the desktop"})
        EXPECT_EQ(quiet.output.find(debug), std::string::npos) << debug << " in:\n" << quiet.output;
    // The counterpart of the search above: it proves that these words are still what the player
    // logs, so their absence in the quiet run means something.
    PlayerRun verbose = runPlayer("--headless --frames 2 --verbose --data-dir " + dir);
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_NE(verbose.output.find("windowSize"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("loaded"), std::string::npos) << verbose.output;
}

TEST(Player, ASecondPlayerOnTheSameDataFolderSaysSoAndExits) {
    const std::string dir = tempDir("player-two");
    // Forked by hand, as this player has to stay alive and hold the folder while the second one
    // runs.
    const pid_t first = ::fork();
    if (first == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(PLAYER_PATH, PLAYER_PATH, "--headless", "--frames", "100000000", "--data-dir", dir.c_str(), nullptr);
        ::_exit(127);
    }
    // The second player may start only once the first is up, or it could get the folder itself.
    for (int i = 0; i < 600 && !fs::exists(dir + "/host-calls.jsonl"); ++i) ::usleep(50000);
    PlayerRun second = runPlayer("--headless --frames 2 --data-dir " + dir);
    ::kill(first, SIGTERM);
    // Blocks until the first player is really gone. The run at the end needs that, as the folder
    // counts as in use until then.
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("ringwire: another player is using the data folder " + dir), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("windowSize"), std::string::npos) << "it stops before the game starts";
    // Once the first has gone, the folder is free again; players on folders of their own never met.
    PlayerRun after = runPlayer("--headless --frames 2 --data-dir " + dir);
    EXPECT_EQ(after.exitCode, 0) << after.output;
}

TEST(Player, ADataFolderThatCannotBeMadeIsAnError) {
    const std::string dir = tempDir("player-nofolder");
    // A plain file where a folder is needed: nothing can be created below it, whatever rights the
    // test runs with. The /proc case fails because the kernel does not let folders be made there.
    std::ofstream(dir + "/file") << "in the way";
    const std::string cases[] = {
        "--data-dir " + dir + "/file/data",
        "--data-dir /proc/no/such/folder",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        PlayerRun r = runPlayer("--headless --frames 2 " + args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("ringwire: cannot create the data folder"), std::string::npos) << r.output;
    }
    // Unset, the folder is the user's data folder under the maker's name; one that cannot be
    // made is as much an error.
    CommandRun xdg = runCommand("XDG_DATA_HOME=" + dir + "/file SDL_AUDIODRIVER=dummy timeout -k 5 60 " + PLAYER_PATH +
                                " --headless --frames 2");
    // Without --data-dir it is XDG_DATA_HOME alone that points this run at the test's folder and
    // away from the real one.
    EXPECT_EQ(xdg.exitCode, 1) << xdg.output;
    EXPECT_NE(xdg.output.find("ringwire: cannot create the data folder " + dir + "/file/vexmond/ringwire"),
              std::string::npos)
        << xdg.output;
}
