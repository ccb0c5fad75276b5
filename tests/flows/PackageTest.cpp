/*
 * Builds the Debian package with the project's own script, unpacks it into a temporary folder and
 * checks what a user would get: control fields, lintian's verdict, desktop files and icons, the
 * installed player's picture, its help, manual and replays. SetUp does the building and unpacking,
 * and the single test then calls the checks one after another on that same tree. Almost everything
 * goes through runCommand, whose exit code and output are what the checks read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "support/Pixels.h"
#include "support/Shell.h"

namespace fs = std::filesystem;

namespace {
// The base name shared by the desktop entry, the metainfo file and the icons; the entry's Icon
// line must give it as well.
const char* kAppId = "com.vexmond.ringwire";

// The Debian package as scripts/package makes it, unpacked as dpkg would install it. One test:
// CTest runs every test in a process of its own, and the package is made once.
class Package : public ::testing::Test {
protected:
    void SetUp() override {
        // Outside the build folder: a program there may fall back on the source tree's resources.
        dir = fs::temp_directory_path() / ("ringwire-package-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        made = runCommand("BUILD_DIR=" + std::string(TEST_BUILD_DIR) + " " + TEST_SOURCE_DIR + "/scripts/package " +
                          (dir / "out").string());
        // The package is looked for, and unpacked if found, before anything is asserted. The
        // assertions then run in the order of the steps, so the first to fail shows the output of
        // the step that went wrong.
        for (const auto& e : fs::directory_iterator(dir / "out"))
            if (e.path().extension() == ".deb") deb = e.path();
        if (!deb.empty()) unpacked = runCommand("dpkg -x " + deb.string() + " " + (dir / "root").string());
        ASSERT_EQ(made.exitCode, 0) << made.output;
        ASSERT_FALSE(deb.empty()) << made.output;
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    }
    void TearDown() override {
        // With an error code passed in, a failed clean-up is ignored and does not throw out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The value comes back with the newline that dpkg-deb prints, which is why the comparisons
    // below end in "\n". A failed command gives an empty string.
    std::string field(const std::string& name) const {
        CommandRun r = runCommand("dpkg-deb -f " + deb.string() + " " + name);
        return r.exitCode == 0 ? r.output : "";
    }
    // The checks are members so that they can use the fixture's paths. A fatal assertion in one
    // leaves only that check, and the test goes on to the next.
    void namesTheRuntimeLibrariesItLinksAndTheProjectsVersion();
    void hasNoLintianErrors();
    void shipsAValidDesktopEntryMetainfoAndIcons();
    void installedPlayerDrawsTheTitleFromAnotherFolder();
    void installedCommandNamesItselfAndItsManualListsEveryOption();
    fs::path dir, deb;
    CommandRun made, unpacked;
};
}  // namespace

TEST_F(Package, BuiltCheckedUnpackedAndPlayed) {
    {
        // The trace lasts until the closing brace, so a failure inside the check is reported under
        // this name only.
        SCOPED_TRACE("control fields");
        namesTheRuntimeLibrariesItLinksAndTheProjectsVersion();
    }
    {
        SCOPED_TRACE("lintian");
        hasNoLintianErrors();
    }
    {
        SCOPED_TRACE("desktop entry, metainfo, icons");
        shipsAValidDesktopEntryMetainfoAndIcons();
    }
    {
        SCOPED_TRACE("installed player");
        installedPlayerDrawsTheTitleFromAnotherFolder();
    }
    {
        SCOPED_TRACE("its name, manual and replays");
        installedCommandNamesItselfAndItsManualListsEveryOption();
    }
}

void Package::namesTheRuntimeLibrariesItLinksAndTheProjectsVersion() {
    std::string depends = field("Depends");
    for (const char* lib : {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-mixer-2.0-0"})
        EXPECT_NE(depends.find(lib), std::string::npos) << depends;
    // Players need the runtime libraries only; a development package among the dependencies would
    // mean that the list was taken from the build's needs.
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
    EXPECT_EQ(field("Package"), "ringwire\n");
    EXPECT_EQ(field("Version"), std::string(RINGWIRE_VERSION) + "\n");
    EXPECT_NE(field("Maintainer"), "");
    // The file name carries the architecture, so this holds only for a package built on amd64.
    EXPECT_EQ(deb.filename().string(), std::string("ringwire_") + RINGWIRE_VERSION + "_amd64.deb");
}

void Package::hasNoLintianErrors() {
    CommandRun r = runCommand("lintian --fail-on error " + deb.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Looks for an error tag at the start of any line after the first, in addition to the exit
    // code.
    EXPECT_EQ(r.output.find("\nE: "), std::string::npos) << r.output;
}

void Package::shipsAValidDesktopEntryMetainfoAndIcons() {
    fs::path root = dir / "root" / "usr";
    fs::path entry = root / "share/applications" / (std::string(kAppId) + ".desktop");
    fs::path meta = root / "share/metainfo" / (std::string(kAppId) + ".metainfo.xml");
    CommandRun d = runCommand("desktop-file-validate " + entry.string());
    EXPECT_EQ(d.exitCode, 0) << d.output;
    EXPECT_EQ(d.output, "");
    // Validated without the network, so the result does not depend on whether the addresses in the
    // file answer.
    CommandRun a = runCommand("appstreamcli validate --no-net " + meta.string());
    EXPECT_EQ(a.exitCode, 0) << a.output;
    // Each grep must match a whole line, and the second runs only if the first matched, so one
    // exit code covers both.
    CommandRun exec =
        runCommand("grep -x 'Exec=ringwire' " + entry.string() + " && grep -x 'Icon=" + kAppId + "' " + entry.string());
    EXPECT_EQ(exec.exitCode, 0) << exec.output;
    EXPECT_TRUE(fs::is_regular_file(root / "games/ringwire"));
    // Each icon must really have the size its folder promises: the one in "48x48" has to be 48 by
    // 48 pixels.
    for (int n : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
        std::string size = std::to_string(n) + "x" + std::to_string(n);
        SDL_Surface* icon = loadRgba(root / "share/icons/hicolor" / size / "apps" / (std::string(kAppId) + ".png"));
        // Fatal, because the surface is used straight afterwards.
        ASSERT_NE(icon, nullptr) << size;
        EXPECT_EQ(icon->w, n);
        EXPECT_EQ(icon->h, n);
        SDL_FreeSurface(icon);
    }
}

void Package::installedPlayerDrawsTheTitleFromAnotherFolder() {
    fs::path elsewhere = dir / "elsewhere", xdg = dir / "xdg";
    fs::create_directories(elsewhere);
    // Only its own location tells the installed player where its resources are; its data goes to
    // the XDG data folder.
    std::string env = "env -i PATH=/usr/bin:/bin HOME=" + (dir / "home").string() + " XDG_DATA_HOME=" + xdg.string() +
                      " SDL_AUDIODRIVER=dummy ";
    // The picture's name is relative, so it lands in the folder the command changed to. It also
    // comes last on purpose: the second run appends "-built.png" and so writes
    // "title.png-built.png" beside the first.
    std::string args = " --headless --frames 40 --screenshot title.png";
    CommandRun installed =
        runCommand("cd " + elsewhere.string() + " && " + env + (dir / "root/usr/games/ringwire").string() + args);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_TRUE(fs::is_regular_file(xdg / "vexmond/ringwire/settings.xml")) << installed.output;
    // The player from the build folder draws the reference under the same bare environment, with a
    // data folder of its own so that it does not pick up settings saved by the first run.
    CommandRun built = runCommand("cd " + elsewhere.string() + " && " + env + PLAYER_PATH + args +
                                  "-built.png --data-dir " + (dir / "built-data").string());
    ASSERT_EQ(built.exitCode, 0) << built.output;

    SDL_Surface* shot = loadRgba(elsewhere / "title.png");
    SDL_Surface* ref = loadRgba(elsewhere / "title.png-built.png");
    ASSERT_TRUE(shot && ref);
    ASSERT_EQ(shot->w, ref->w);
    ASSERT_EQ(shot->h, ref->h);
    // Counts unequal pixels, so that a failure tells how far apart the pictures are. None may
    // differ.
    int differing = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) differing += !(pixelAt(shot, x, y) == pixelAt(ref, x, y));
    EXPECT_EQ(differing, 0);
    // And it is the title, not an empty frame: the sky at the top, the coral start button.
    engine::Color4B sky = pixelAt(shot, 320, 8), start = pixelAt(shot, 130, 640);
    // Two identical blank frames would pass the comparison above, so two spots are checked for
    // colour. The limits are loose, but the start button's low green keeps it apart from the
    // bright sky.
    EXPECT_GT(sky.b, 200);
    EXPECT_GT(sky.g, 200);
    EXPECT_GT(start.r, 200);
    EXPECT_LT(start.g, 140);
    SDL_FreeSurface(shot);
    SDL_FreeSurface(ref);
}

void Package::installedCommandNamesItselfAndItsManualListsEveryOption() {
    const std::string ringwire = (dir / "root/usr/games/ringwire").string();
    CommandRun help = runCommand(ringwire + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: ringwire [options]\n", 0), 0u) << help.output;
    CommandRun version = runCommand(ringwire + " --version");
    EXPECT_EQ(version.output, "ringwire " RINGWIRE_VERSION "\n");

    // The wide setting keeps the manual's lines from being wrapped tightly, which could split an
    // option's name and hide it from the search below.
    CommandRun manual = runCommand("MANWIDTH=200 man -l " + (dir / "root/usr/share/man/man6/ringwire.6.gz").string());
    ASSERT_EQ(manual.exitCode, 0) << manual.output;
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) {
        // Only lines with "--" within the first three columns describe an option; others, such as
        // one that mentions an option further along, are skipped. From "  --frames N" the dashes
        // are at 2 and the next space at 10, so 8 characters are taken: "--frames".
        const size_t at = line.find("--");
        if (at == std::string::npos || at > 2) continue;
        const std::string option = line.substr(at, line.find(' ', at) - at);
        EXPECT_NE(manual.output.find(option), std::string::npos) << option << " is not in the manual";
    }
    for (const char* section : {"KEYS", "OPTIONS", "FILES", "EXIT STATUS", "Ctrl+Q", "Escape", "Tab"})
        EXPECT_NE(manual.output.find(section), std::string::npos) << section;

    // The metainfo's screenshots are the pictures of docs/.
    CommandRun shots = runCommand("grep -o '<image>[^<]*</image>' " +
                                  (dir / "root/usr/share/metainfo" / (std::string(kAppId) + ".metainfo.xml")).string());
    // grep fails when nothing matches, so a metainfo file with no pictures is caught here already.
    EXPECT_EQ(shots.exitCode, 0) << shots.output;
    std::istringstream images(shots.output);
    int count = 0;
    for (std::string image; std::getline(images, image); ++count) {
        // The opening tag is 7 characters long and the closing one 8. "<image>a/b.png</image>" has
        // 22, which leaves the 7 of "a/b.png", and the part after the last slash is "b.png".
        const std::string address = image.substr(7, image.size() - 7 - 8);  // between <image> and </image>
        const std::string name = address.substr(address.rfind('/') + 1);
        EXPECT_TRUE(fs::is_regular_file(fs::path(TEST_SOURCE_DIR) / "docs" / name)) << image;
    }
    EXPECT_GE(count, 1);

    // A replay the installed game writes tells how to watch it with the installed command.
    const fs::path data = dir / "replay-data";
    CommandRun played =
        runCommand("SDL_AUDIODRIVER=dummy " + ringwire +
                   " --headless --frames 400 --tap 10@95,144 --tap 100,106,140 --data-dir " + data.string());
    ASSERT_EQ(played.exitCode, 0) << played.output;
    // Only the first line is read, so the instruction has to stand at the very top of the replay
    // file.
    CommandRun replay = runCommand("head -1 " + (data / "replay_last.txt").string());
    EXPECT_NE(replay.output.find("ringwire --replay FILE"), std::string::npos) << replay.output;
}
