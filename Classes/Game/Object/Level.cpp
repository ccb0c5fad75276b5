/*
 * Loads difficulty rows from a CSV table into one static list and tracks the current row by index.
 * Both row lookups load the table on demand, and retry while the list is empty. The index stays 0
 * with no rows and otherwise below the row count, because increaseLevel stops at the last row and
 * loading or clearing resets it; getCurrentLevel relies on this when it subscripts.
 */
#include "Game/Object/Level.h"

#include <cstdlib>

#include "Utils/CSVParser.h"
#include "engine/base/CheckedNumber.h"
#include "engine/base/Log.h"

std::vector<engine::RefPtr<Level>> Level::_levels;
int Level::_currentLevelIdx = 0;

namespace {
std::string g_tableFile = "data/ring_levels.csv";
// Failed loads are retried on every lookup, which runs each frame: log the fault only once.
bool g_reportedFailure = false;

// Weights become whole-number bounds when a piece is chosen; three of these still add up within
// an int. (A negative weight is the course checker's to report.)
constexpr float kMaxWeight = 1000000;

// A cell that does not begin with a number reads as 0, since strtod's end pointer is not asked
// for.
float readNumber(const CSVParser& parser, unsigned row, unsigned col) {
    return static_cast<float>(std::strtod(parser.getData(row, col), nullptr));
}

float readWeight(const CSVParser& parser, unsigned row, unsigned col) {
    const double v = std::strtod(parser.getData(row, col), nullptr);
    const std::string label = parser.getData(row, 0);
    return engine::checkedFloat(v, -kMaxWeight, kMaxWeight, 0,
                                {"Level table " + g_tableFile + ", column " + std::to_string(col),
                                 label.empty() ? "line " + std::to_string(row + 1) : label});
}

void reportFailure(const char* fault) {
    if (g_reportedFailure) return;
    g_reportedFailure = true;
    engine::log("Level table %s: %s", g_tableFile.c_str(), fault);
}
}  // namespace

engine::RefPtr<Level> Level::create() { return engine::create<Level>(); }

void Level::initLevels() {
    // Reset before anything can fail: a failed reload keeps the old rows but starts again at the
    // first.
    _currentLevelIdx = 0;
    CSVParser parser(",");
    if (!parser.openFile(g_tableFile.c_str())) {
        reportFailure("cannot read the file");
        return;
    }
    // One row per column; column 0 holds the labels.
    std::vector<engine::RefPtr<Level>> levels;
    for (int i = 1; i < parser.getCols(); ++i) {
        engine::RefPtr<Level> level = create();
        const auto col = static_cast<unsigned>(i);
        level->distance = readNumber(parser, 0, col);
        level->level1Probability = readWeight(parser, 1, col);
        level->level2Probability = readWeight(parser, 2, col);
        level->level3Probability = readWeight(parser, 3, col);
        levels.push_back(std::move(level));
    }
    if (levels.empty()) {
        reportFailure("no level columns after the labels");
        return;
    }
    // After a good load, a later failure is logged again.
    g_reportedFailure = false;
    _levels = std::move(levels);
}

Level* Level::getCurrentLevel() {
    if (_levels.empty()) initLevels();
    if (_levels.empty()) return nullptr;
    return _levels[static_cast<size_t>(_currentLevelIdx)];
}

Level* Level::getNextLevel() {
    if (_levels.empty()) initLevels();
    // With no rows this is 0 + 1 >= 0, so the empty list needs no separate test.
    if (_currentLevelIdx + 1 >= static_cast<int>(_levels.size())) return nullptr;
    return _levels[static_cast<size_t>(_currentLevelIdx) + 1];
}

void Level::resetLevels() { _currentLevelIdx = 0; }

void Level::increaseLevel() {
    // The cast precedes the subtraction: an empty list gives -1, where the unsigned size would
    // wrap and let the index grow.
    if (_currentLevelIdx < static_cast<int>(_levels.size()) - 1) ++_currentLevelIdx;
}

void Level::clearLevels() {
    _levels.clear();
    _currentLevelIdx = 0;
    g_reportedFailure = false;
}

// Rows already loaded stay in use until initLevels or clearLevels is called.
void Level::setTableFile(const std::string& fileName) { g_tableFile = fileName; }
const std::string& Level::getTableFile() { return g_tableFile; }

int Level::getLevelCount() { return static_cast<int>(_levels.size()); }

int Level::getCurrentLevelIndex() { return _currentLevelIdx; }
