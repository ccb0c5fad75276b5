/*
 * Checks how Level loads its table from a file and steps through the rows. Level keeps its rows,
 * position and file name in static state, so the fixture clears them around each test and captures
 * the log lines. A test names a fixture table, and the first request for the current level then
 * loads it. Naming another file does not by itself drop rows already loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Object/Level.h"
#include "engine/base/Log.h"

namespace {

struct Row {
    float distance, p1, p2, p3;
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Level::clearLevels();
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink captured this fixture, so it has to be removed before the fixture is destroyed.
        engine::setLogSink({});
        engine::setLogQuiet(false);
        Level::clearLevels();
        // The file name is static too and would otherwise carry a fixture table over into later
        // tests.
        Level::setTableFile("data/ring_levels.csv");
    }

    static void useTable(const std::string& name) { Level::setTableFile(std::string(TEST_FIXTURES "/") + name); }

    // Collects the rows by walking the real progression, then returns to the first one. The next
    // level is fetched before stepping because increaseLevel stays put on the last row; with three
    // rows the third pass gets null and ends the loop.
    static std::vector<Row> loadedRows() {
        std::vector<Row> rows;
        Level::resetLevels();
        for (Level* level = Level::getCurrentLevel(); level;) {
            rows.push_back({level->getDistance(), level->getLevel1Probability(), level->getLevel2Probability(),
                            level->getLevel3Probability()});
            level = Level::getNextLevel();
            Level::increaseLevel();
        }
        Level::resetLevels();
        return rows;
    }

    // The game's end-of-frame step: at most one row forward per frame.
    static void advanceFor(float distance) {
        Level* next = Level::getNextLevel();
        // Reaching the distance exactly is enough: for a row at 100, 99 stays and 100 moves on.
        if (next && distance >= next->getDistance()) Level::increaseLevel();
    }

    std::vector<std::string> logLines;
};

void expectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
    // Stops here on a size mismatch, so the loop cannot index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].distance, expected[i].distance) << "row " << i;
        EXPECT_FLOAT_EQ(actual[i].p1, expected[i].p1) << "row " << i;
        EXPECT_FLOAT_EQ(actual[i].p2, expected[i].p2) << "row " << i;
        EXPECT_FLOAT_EQ(actual[i].p3, expected[i].p3) << "row " << i;
    }
}

TEST_F(LevelTest, EachColumnBecomesARow) {
    const std::vector<Row> expected = {{0, 100, 0, 0}, {100, 60, 40, 0}, {300, 30, 50, 20}};
    for (const char* file : {"levels.csv", "levels_blank_lines.csv", "levels_crlf.csv"}) {
        SCOPED_TRACE(file);
        // Drops the previous file's rows; otherwise the loop could compare the first table three
        // times.
        Level::clearLevels();
        useTable(file);
        expectRows(loadedRows(), expected);
    }
}

TEST_F(LevelTest, MissingFieldsOfAShortLineReadAsZero) {
    useTable("levels_short_line.csv");
    // Only the first weight runs out, reading 50, 0, 0; the other weights keep their columns, so
    // nothing shifts.
    expectRows(loadedRows(), {{0, 50, 0, 0}, {100, 0, 40, 0}, {300, 0, 50, 20}});
}

TEST_F(LevelTest, WeightsTooLargeForTheChoiceReadAsZeroAndTheLogSaysWhere) {
    // One weight of 1e10, and three of 2e9 whose bounds would overflow when added up.
    useTable("levels_huge_weights.csv");
    // Only the offending weight is zeroed: the 1 in the first row's third weight survives.
    expectRows(loadedRows(), {{0, 0, 0, 1}, {100, 0, 0, 0}});
    // One line for the first column and three for the second, in column order, so the last is the
    // second column's L3.
    ASSERT_EQ(logLines.size(), 4u);
    EXPECT_NE(logLines[0].find("levels_huge_weights.csv, column 1: \"L1\" is 10000000000"), std::string::npos)
        << logLines[0];
    EXPECT_NE(logLines[3].find("column 2: \"L3\" is 2000000000, outside -1000000 to 1000000; using 0"),
              std::string::npos)
        << logLines[3];
}

TEST_F(LevelTest, ProgressionFollowsDistanceOneRowPerFrame) {
    useTable("levels.csv");
    ASSERT_NE(Level::getCurrentLevel(), nullptr);
    advanceFor(99);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 0);
    advanceFor(100);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 1);
    // Far beyond the last row in one frame still moves a single row.
    advanceFor(1000);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 2);
    EXPECT_EQ(Level::getNextLevel(), nullptr);
    // On the last row a further step is ignored, so the index stays at 2 and a current level still
    // exists.
    Level::increaseLevel();
    EXPECT_EQ(Level::getCurrentLevelIndex(), 2);
    EXPECT_FLOAT_EQ(Level::getCurrentLevel()->getDistance(), 300);

    Level::resetLevels();
    EXPECT_FLOAT_EQ(Level::getCurrentLevel()->getDistance(), 0);
}

TEST_F(LevelTest, ReloadReplacesRowsInsteadOfAppending) {
    useTable("levels.csv");
    ASSERT_NE(Level::getCurrentLevel(), nullptr);
    // Moves off row 0 first, so that the index check below shows the reload resetting the
    // position. Appending would give 6 rows instead of 3.
    Level::increaseLevel();
    Level::initLevels();
    EXPECT_EQ(Level::getLevelCount(), 3);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 0);
}

TEST_F(LevelTest, NoRowsMeansNoLevelAndRetriesQuietly) {
    for (const char* file : {"no_such_table.csv", "levels_labels_only.csv"}) {
        SCOPED_TRACE(file);
        Level::clearLevels();
        logLines.clear();
        useTable(file);
        // Asks repeatedly, as a game loop would: nine calls over three frames may log just one
        // line.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(Level::getCurrentLevel(), nullptr);
            EXPECT_EQ(Level::getNextLevel(), nullptr);
            Level::increaseLevel();
            EXPECT_EQ(Level::getCurrentLevelIndex(), 0);
        }
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(file), std::string::npos) << logLines[0];
    }
    // The table comes back as soon as the file is there.
    useTable("levels.csv");
    ASSERT_NE(Level::getCurrentLevel(), nullptr);
    EXPECT_EQ(Level::getLevelCount(), 3);
}

TEST_F(LevelTest, FailedReloadKeepsLoadedRows) {
    useTable("levels.csv");
    ASSERT_NE(Level::getCurrentLevel(), nullptr);
    useTable("no_such_table.csv");
    // A reload that finds no file leaves the old rows in place, so a running game keeps its
    // current level.
    Level::initLevels();
    EXPECT_EQ(Level::getLevelCount(), 3);
    ASSERT_NE(Level::getCurrentLevel(), nullptr);
}

}  // namespace
