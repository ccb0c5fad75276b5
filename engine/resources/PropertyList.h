#pragma once
#include <string>

#include "engine/base/Value.h"

namespace engine {

// XML property lists (sprite sheets, particle definitions) into Values:
//   dict -> Map, array -> Vector, string -> String, integer -> Int, real -> Double,
//   true/false -> Bool, data -> String holding the decoded bytes, date -> String as written.

// Reads a file through FileUtils. A missing or malformed file logs one line naming the file and
// the fault and returns false; `out` is then left as it was.
bool loadPropertyList(const std::string& fileName, Value& out);

// Parses text; on failure returns false with the fault in `error` and leaves `out` as it was.
bool parsePropertyList(const std::string& xmlText, Value& out, std::string& error);

}  // namespace engine
