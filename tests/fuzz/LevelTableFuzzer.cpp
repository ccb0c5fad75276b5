// The CSV reader and the level table on it. Every weight that comes out of the table must be
// one the piece choice can add up in whole numbers.
#include <cmath>

#include "FuzzSupport.h"
#include "Game/Object/Level.h"
#include "Utils/CSVParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initEngine();
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::writeScratch("levels.csv", data, size);
    CSVParser parser(",");
    if (parser.openFile(path.c_str()))
        for (int row = 0; row < parser.getRows(); ++row) parser.getData(static_cast<unsigned>(row), 0);

    Level::clearLevels();
    Level::setTableFile(path);
    Level::resetLevels();
    for (Level* level = Level::getCurrentLevel(); level; level = Level::getNextLevel(), Level::increaseLevel()) {
        for (float w : {level->getLevel1Probability(), level->getLevel2Probability(), level->getLevel3Probability()})
            if (!(std::fabs(w) <= 1000000)) __builtin_trap();
        if (Level::getCurrentLevelIndex() + 1 >= Level::getLevelCount()) break;
    }
    return 0;
}
