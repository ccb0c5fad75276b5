#pragma once
#include <string>
#include <vector>

#include "Game/Object/LineData.h"
#include "engine/base/Ref.h"

// The wire pieces of a course file: the start piece, the three difficulty groups in file order,
// and the wire's default width (design points).
struct Course {
    engine::RefPtr<LineData> start;
    std::vector<engine::RefPtr<LineData>> level1, level2, level3;
    float defaultLineWidth = 0;
};

// Reads a course file (TMX, resolved through the search paths; the game's is
// "data/ring_levels.tmx"). Points are divided by contentScaleFactor, since the file is drawn on
// the art canvas. A file the game could not run on is refused: false, one log line naming the
// file and the fault, and `out` is left as it was.
// A piece whose x runs backwards or that gains no length is refused; a point repeated at once
// is logged and kept.
bool loadCourse(const std::string& fileName, float contentScaleFactor, Course& out);
// The same without the rule on running to the right: the course checker reads such pieces to
// say what is wrong with each.
bool readCourse(const std::string& fileName, float contentScaleFactor, Course& out);
