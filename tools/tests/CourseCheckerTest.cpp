/*
 * Tests the course checker in two ways: in process, where check() hands back a CourseReport whose
 * fields are read directly, and as the built command run through a shell, where the exit code and
 * printed text are judged. The shipped course has to pass, while the fixture files break
 * particular rules and their tests look for the words that name the piece and the fault. The last
 * test leaves the checker aside and compares the game's course loader with Tiled's own reading of
 * the same file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Game/CourseLoader.h"
#include "course/CourseChecker.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& name) { return std::string(TEST_FIXTURES) + "/" + name; }
std::string shipped(const std::string& name) { return std::string(TEST_RESOURCES) + "/data/" + name; }

// The code stays -1 when the pipe cannot be opened or the command does not exit normally, a value
// no real exit status (0 to 255) can take.
struct CommandRun {
    int code = -1;
    std::string output;
};

// The redirection is appended to the text, so in a list such as "cd dir && tool" it applies to the
// last command. Output is read to its end before pclose(), so the command cannot stall on a full
// pipe.
CommandRun runCommand(const std::string& command) {
    CommandRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    // pclose() waits for the command and returns a wait status, not the exit code, so WEXITSTATUS
    // has to unpack it before a test can compare it with 1.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

CommandRun runChecker(const std::string& course, const std::string& levels = shipped("ring_levels.csv")) {
    return runCommand(std::string(COURSE_CHECK_PATH) + " --course " + course + " --levels " + levels);
}

// The log is quieted before the run and not turned back on here. Faults are read from the report,
// so the tests lose nothing by it.
CourseReport check(const std::string& course, const std::string& levels = shipped("ring_levels.csv")) {
    engine::setLogQuiet(true);
    CheckOptions options;
    options.courseFile = course;
    options.levelsFile = levels;
    return CourseChecker(options).run();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

}  // namespace

TEST(CourseCheck, ShippedCourseIsThreadableEverywhereAndRampsUp) {
    CourseReport r = check(shipped("ring_levels.tmx"));
    ASSERT_TRUE(r.ok()) << joined(r.allFaults());
    EXPECT_EQ(r.defaultWidth, 20);
    EXPECT_EQ(r.widestWidth, 30);
    EXPECT_GT(r.arrivalMeasure[0], 0);
    EXPECT_GT(r.arrivalMeasure[1], 0);

    // Chances are summed by group in the loop and divided by the piece count further down;
    // operator[] starts each new group at zero.
    std::map<std::string, int> count;
    std::map<std::string, float> scale, blink;
    for (const PieceReport& p : r.pieces) {
        SCOPED_TRACE(p.label());
        EXPECT_TRUE(p.atDefault.passable);
        EXPECT_TRUE(p.atWidest.passable);
        EXPECT_EQ(p.atWidest.lineWidth, 30);
        ++count[p.group];
        scale[p.group] += p.scaleChance;
        blink[p.group] += p.blinkChance;
    }
    EXPECT_EQ(count["start"], 1);
    for (const char* g : {"level1", "level2", "level3"}) EXPECT_GE(count[g], 10) << g;
    // A group without pieces would give 0/0, which is NaN, and the EXPECT_LT checks on it would
    // fail instead of passing unnoticed.
    auto mean = [&](std::map<std::string, float>& m, const char* g) { return m[g] / static_cast<float>(count[g]); };
    EXPECT_LT(mean(scale, "level1"), mean(scale, "level2"));
    EXPECT_LT(mean(scale, "level2"), mean(scale, "level3"));
    EXPECT_LT(mean(blink, "level1"), mean(blink, "level2"));
    EXPECT_LT(mean(blink, "level2"), mean(blink, "level3"));
    EXPECT_LT(r.groupDifficulty["level1"], r.groupDifficulty["level2"]);
    EXPECT_LT(r.groupDifficulty["level2"], r.groupDifficulty["level3"]);
    // The lower bound shows that some blinking was measured at all; the upper one is the limit
    // that the fast-blink fixture breaks with 4.
    EXPECT_GE(r.maxFlashesPerSecond, 1);
    EXPECT_LE(r.maxFlashesPerSecond, 3);
}

TEST(CourseCheck, ImpossiblePieceFailsAndSaysWhere) {
    CommandRun run = runChecker(fixture("course_impossible.tmx"));
    EXPECT_EQ(run.code, 1) << run.output;
    // The cliff falls at slope 0.6 from x 120 px to x 520 px of the piece.
    std::smatch m;
    // The middle of the pattern cannot cross a newline, so the piece's name and the captured x
    // come from the same fault line.
    const std::regex line(
        "FAULT level2 #1 \"cliff\" \\(object 3\\): at width 20, no way through[^\n]*"
        "every path hits the wire by x = ([0-9]+) px of the piece");
    ASSERT_TRUE(std::regex_search(run.output, m, line)) << run.output;
    const int x = std::stoi(m[1]);
    // Over those 400 px the wire drops 0.6 * 400 = 240 px. The reported x must lie strictly inside
    // the fall: a smaller one would blame the stretch before the cliff, a larger one would mean
    // the ring had got down it.
    EXPECT_GT(x, 120);
    EXPECT_LT(x, 520);
    // The other pieces are fine and say nothing.
    EXPECT_EQ(run.output.find("FAULT level1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FAULT level3"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FAULT start"), std::string::npos) << run.output;
}

TEST(CourseCheck, FilesNamedOnTheCommandLineAreFoundFromWhereItRuns) {
    CommandRun run = runCommand(std::string("cd ") + TEST_FIXTURES + " && " + COURSE_CHECK_PATH +
                                " --course course_impossible.tmx --levels " + shipped("ring_levels.csv"));
    // The exit code does not say why a run failed, so the cliff's name is looked for as proof that
    // the relative course path was found and read.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.output.find("\"cliff\""), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot read"), std::string::npos) << run.output;
}

TEST(CourseCheck, APieceThatOnlySomeArrivalsCanThreadFails) {
    // The pit drops right after the joint's level run: a ring that has just tapped as it arrives
    // is still rising when the wire falls away, though most arrivals get through.
    CourseReport r = check(fixture("course_trap.tmx"));
    // Points into r.pieces, so r has to outlive it. It stays null if no piece has the name, which
    // the assertion below catches before it is used.
    const PieceReport* pit = nullptr;
    for (const PieceReport& p : r.pieces)
        if (p.name == "early pit") pit = &p;
    ASSERT_NE(pit, nullptr);
    EXPECT_FALSE(pit->atDefault.passable);
    std::smatch m;
    // The match keeps iterators into the failure text, which lives on in r. From "(12% of the
    // arrival states fail)" it would capture 12: the piece fails although 88% get through.
    ASSERT_TRUE(std::regex_search(pit->atDefault.failure, m, std::regex("\\(([0-9]+)% of the arrival states fail\\)")))
        << pit->atDefault.failure;
    EXPECT_LT(std::stoi(m[1]), 50);
    EXPECT_FALSE(r.ok());
}

TEST(CourseCheck, ACoordinateNoFloatHoldsIsAFault) {
    for (const char* file : {"course_coordinate_huge.tmx", "course_coordinate_far.tmx"}) {
        CommandRun run = runChecker(fixture(file));
        // Exit code 1 also shows that the checker ended by itself with a verdict; a crash on the
        // number would not give 1.
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find("FAULT"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("object 5"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("beyond"), std::string::npos) << run.output;
    }
}

TEST(CourseCheck, AuthoringRulesNameThePieceAndWhatIsWrong) {
    CourseReport r = check(fixture("course_rules.tmx"));
    const std::string faults = joined(r.allFaults());
    // Seven expected faults for six pieces: #5 is listed twice because both its beginning and its
    // end break the rule.
    const struct {
        const char* piece;
        const char* fault;
    } cases[] = {
        {"level1 #1 \"off the origin\" (object 2)", "starts at (0, 20) px, not at (0, 0)"},
        {"level1 #2 \"off the centre line\" (object 3)", "ends 20 px off the centre line"},
        {"level1 #3 \"backwards\" (object 4)", "x goes backwards at point 2 (180, 10) px"},
        {"level1 #4 \"too high\" (object 5)", "point 2 (300, 300) px takes the threaded ring off a 320x480 screen"},
        {"level1 #5 \"no level ends\" (object 6)", "must begin with a level run of at least"},
        {"level1 #5 \"no level ends\" (object 6)", "must end with a level run of at least"},
        {"level1 #6 \"greedy chances\" (object 7)", "\"scale\" 0.6 and \"blink\" 0.6 must each be 0..1"},
    };
    // Label and fault are joined with ": " and searched as one string, so the right fault reported
    // under another piece does not count.
    for (const auto& c : cases)
        EXPECT_NE(faults.find(std::string(c.piece) + ": " + c.fault), std::string::npos) << c.fault << "\n" << faults;
    // Pieces that break a rule are not searched, so the sound ones are not blamed for them.
    for (const PieceReport& p : r.pieces) {
        if (!p.faults.empty()) continue;
        EXPECT_TRUE(p.atDefault.passable) << p.label();
    }
}

TEST(CourseCheck, LevelTableRowsThatCannotChooseOrGoBackAreFaults) {
    CourseReport r = check(shipped("ring_levels.tmx"), fixture("levels_bad_rows.csv"));
    const std::string faults = joined(r.allFaults());
    EXPECT_NE(faults.find("level table row 2 (from 100 m): its weights add up to less than 1"), std::string::npos)
        << faults;
    EXPECT_NE(faults.find("level table row 3: its distance 50 m is below the row before it"), std::string::npos)
        << faults;
    // Exactly two: the shipped course adds no fault of its own, and neither bad row is reported
    // twice. Row 3 goes back from 100 m to 50 m.
    EXPECT_EQ(r.allFaults().size(), 2u) << faults;
}

TEST(CourseCheck, BlinkingFasterThanThreeFlashesASecondIsAFault) {
    CourseReport r = check(fixture("course_fast_blink.tmx"));
    EXPECT_EQ(r.maxFlashesPerSecond, 4);
    EXPECT_NE(joined(r.faults).find("blinking flashes 4 times in one second"), std::string::npos) << joined(r.faults);
}

TEST(CourseFile, TiledReadsAndSavesItUnchangedInMeaning) {
    if (runCommand("command -v tiled").code != 0) GTEST_SKIP() << "Debian's tiled is not installed";
    const fs::path dir = fs::path(::testing::TempDir()) / "tiled-course";
    // Clears what an earlier run exported, so that a stale file cannot pass for the result of this
    // one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string tmx = (dir / "resaved.tmx").string(), json = (dir / "course.json").string();
    // The offscreen platform lets Tiled export without a display. Its runtime directory is the
    // folder just created, so that has to exist first.
    const std::string tiled = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + dir.string() + " tiled --export-map ";
    ASSERT_EQ(runCommand(tiled + "tmx " + shipped("ring_levels.tmx") + " " + tmx).code, 0);
    ASSERT_EQ(runCommand(tiled + "json " + shipped("ring_levels.tmx") + " " + json).code, 0);

    engine::setLogQuiet(true);
    Course ours, resaved;
    ASSERT_TRUE(loadCourse(shipped("ring_levels.tmx"), 2, ours));
    ASSERT_TRUE(loadCourse(tmx, 2, resaved));
    // Compares floats exactly: both courses come through the same loader, so any difference stems
    // from what Tiled wrote.
    auto samePiece = [](const LineData& a, const LineData& b) {
        return a.getPoints() == b.getPoints() && a.getScaleProbability() == b.getScaleProbability() &&
               a.getBlinkProbability() == b.getBlinkProbability() && a.getMaxScale() == b.getMaxScale() &&
               a.getMinScale() == b.getMinScale() && a.getScaleUpTime() == b.getScaleUpTime() &&
               a.getScaleDownTime() == b.getScaleDownTime() && a.getScaleDelay() == b.getScaleDelay() &&
               a.getBlinkCount() == b.getBlinkCount() && a.getBlinkTime() == b.getBlinkTime() &&
               a.getBlinkDelay() == b.getBlinkDelay() && a.getBlinkCanSee() == b.getBlinkCanSee();
    };
    EXPECT_EQ(ours.defaultLineWidth, resaved.defaultLineWidth);
    EXPECT_TRUE(samePiece(*ours.start, *resaved.start));
    const std::pair<std::vector<engine::RefPtr<LineData>>*, std::vector<engine::RefPtr<LineData>>*> groups[] = {
        {&ours.level1, &resaved.level1}, {&ours.level2, &resaved.level2}, {&ours.level3, &resaved.level3}};
    for (const auto& [a, b] : groups) {
        // The sizes must agree before the loop, which indexes both groups with the same i.
        ASSERT_EQ(a->size(), b->size());
        for (size_t i = 0; i < a->size(); ++i) EXPECT_TRUE(samePiece(*(*a)[i], *(*b)[i])) << i;
    }

    // Tiled's own reading, as JSON: the same groups and polylines (in the file's pixels).
    std::ifstream in(json);
    const nlohmann::json map = nlohmann::json::parse(in);
    // Keyed by layer name. Points are halved to match loadCourse() at scale 2, so 300 px becomes
    // 150. A missing layer turns up as an empty list and fails the size checks.
    std::map<std::string, std::vector<std::vector<engine::Vec2>>> polylines;
    for (const auto& layer : map["layers"]) {
        if (layer["type"] != "objectgroup") continue;
        for (const auto& object : layer["objects"]) {
            std::vector<engine::Vec2> points;
            for (const auto& p : object["polyline"])
                points.emplace_back(p["x"].get<float>() / 2, p["y"].get<float>() / 2);
            polylines[layer["name"].get<std::string>()].push_back(points);
        }
    }
    ASSERT_EQ(polylines["start"].size(), 1u);
    EXPECT_EQ(polylines["start"][0], ours.start->getPoints());
    ASSERT_EQ(polylines["level1"].size(), ours.level1.size());
    ASSERT_EQ(polylines["level2"].size(), ours.level2.size());
    ASSERT_EQ(polylines["level3"].size(), ours.level3.size());
    for (size_t i = 0; i < ours.level3.size(); ++i) EXPECT_EQ(polylines["level3"][i], ours.level3[i]->getPoints()) << i;
    // Starts at 0, so a map without the property fails the comparison with 20.
    double width = 0;
    for (const auto& p : map["properties"])
        if (p["name"] == "DefaultLineWidth") width = p["value"].get<double>();
    EXPECT_EQ(width, 20);
}
