// The settings store's loader: whatever file it finds, loading, flushing and loading again must
// give the same values, so a second flush writes the same text as the first.
#include <filesystem>

#include "FuzzSupport.h"
#include "engine/storage/SettingsStore.h"

namespace fs = std::filesystem;

namespace {
std::string readText(const fs::path& p) { return engine::FileUtils::getInstance()->getStringFromFile(p.string()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initEngine();
        return true;
    }();
    (void)ready;
    const fs::path dir = engine::FileUtils::getInstance()->getWritablePath();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
    fuzz::writeScratch("data/settings.xml", data, size);

    engine::SettingsStore::resetInstance();
    auto* store = engine::SettingsStore::getInstance();
    store->getIntegerForKey("Vexmond_BestScore_Point_1");
    if (!store->flush()) return 0;
    const std::string first = readText(dir / "settings.xml");
    engine::SettingsStore::resetInstance();
    if (!engine::SettingsStore::getInstance()->flush()) __builtin_trap();
    if (readText(dir / "settings.xml") != first) __builtin_trap();
    engine::SettingsStore::resetInstance();
    return 0;
}
