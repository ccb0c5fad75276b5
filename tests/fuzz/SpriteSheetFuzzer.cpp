// The property-list reader and the sprite-sheet loader on it. The sheet is read from the scratch
// folder, where the images of the game's and the fixtures' sheets lie beside it, so a sheet that
// names one of them gets as far as making its frames.
#include <filesystem>

#include "FuzzSupport.h"
#include "engine/base/Value.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteFrameCache.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initEngine();
        for (const char* folder : {HARNESS_RESOURCES "/images", HARNESS_FIXTURES "/sheets"})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".png") {
                    std::error_code ec;
                    fs::create_symlink(e.path(), fuzz::scratchDir() / e.path().filename(), ec);
                }
        return true;
    }();
    (void)ready;
    engine::Value value;
    std::string error;
    engine::parsePropertyList(std::string(reinterpret_cast<const char*>(data), size), value, error);
    value.asString();
    value.asInt();

    const std::string path = fuzz::writeScratch("sheet.plist", data, size);
    auto* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(path);
    frames->removeSpriteFramesFromFile(path);
    return 0;
}
