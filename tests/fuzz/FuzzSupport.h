#pragma once
// What the harnesses share: the engine as the game sets it up (a director on a 640x960 frame at
// content scale 2, the log silenced) and a scratch folder, in memory where the system has one,
// for the readers that take a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"

namespace fuzz {

inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("ringwire-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The input as a file of that name in the scratch folder; its full path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = (scratchDir() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// Once per process.
inline void initEngine(const std::string& resourceRoot = HARNESS_RESOURCES) {
    engine::setLogQuiet(true);
    auto* d = engine::Director::getInstance();
    d->setView(engine::View::create("fuzz", {640, 960}));
    d->setContentScaleFactor(2);
    d->getView()->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::FixedWidth);
    engine::FileUtils::getInstance()->setResourceRoot(resourceRoot);
    engine::FileUtils::getInstance()->setSearchPaths({"particle", "images", "data", "fonts", "sounds"});
    engine::FileUtils::getInstance()->setWritablePath((scratchDir() / "data").string());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir(), ec);
    });
}

}  // namespace fuzz
