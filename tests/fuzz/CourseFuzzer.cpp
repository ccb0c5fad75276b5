// The TMX reader and the course loader on it, as the game reads a course and as the course
// checker does.
#include "FuzzSupport.h"
#include "Game/CourseLoader.h"
#include "engine/resources/TmxMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initEngine();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::TmxMap::createWithXml(text);
    const std::string path = fuzz::writeScratch("course.tmx", data, size);
    Course played, checked;
    const bool plays = loadCourse(path, 2.0f, played);
    const bool reads = readCourse(path, 2.0f, checked);
    // The game's rules only ever refuse more.
    if (plays && !reads) __builtin_trap();
    return 0;
}
