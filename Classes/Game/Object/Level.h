#pragma once
#include <string>
#include <vector>

#include "engine/base/Ref.h"

// One row of the level table: from getDistance() metres on, the next wire piece comes from the
// three difficulty groups with these relative weights. The rows are loaded once per process and
// the current row is a process-wide index.
class Level : public engine::Ref {
public:
    // A row with every value 0.
    static engine::RefPtr<Level> create();
    bool init() { return true; }

    // Reads the table file; on success its rows replace the loaded ones. The index goes back to
    // the first row either way.
    static void initLevels();
    // The current row, loading the table first if no rows are loaded; nullptr while the table
    // has no rows (missing file, or labels only). The rows live for the rest of the process.
    static Level* getCurrentLevel();
    // The row after the current one (loading as above); nullptr on the last row or with none.
    static Level* getNextLevel();
    static void resetLevels();
    // Moves to the next row; does nothing on the last row.
    static void increaseLevel();

    // For tests and tools: forget the loaded rows, and choose the table file
    // (default "data/ring_levels.csv", resolved through the search paths).
    static void clearLevels();
    static void setTableFile(const std::string& fileName);
    static const std::string& getTableFile();
    static int getLevelCount();
    static int getCurrentLevelIndex();

    float getLevel1Probability() const { return level1Probability; }
    float getLevel2Probability() const { return level2Probability; }
    float getLevel3Probability() const { return level3Probability; }
    // In metres of the run.
    float getDistance() const { return distance; }

private:
    float level1Probability = 0;
    float level2Probability = 0;
    float level3Probability = 0;
    float distance = 0;

    static std::vector<engine::RefPtr<Level>> _levels;
    static int _currentLevelIdx;
};
