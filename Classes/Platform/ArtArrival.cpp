/*
 * Parks one screen opening until the sprite sheets it needs are loaded. whenReady runs the opening
 * at once or stores it in a shared state; arrived loads the sheets, marks them ready and runs the
 * stored one. setComesLater replaces that whole state, so it has to come before either.
 */
#include "Platform/ArtArrival.h"

#include "Platform/NativeBridge.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"

namespace {
struct State {
    bool later = false, ready = true;
    std::function<void()> waiting;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

const std::vector<std::string>& ArtArrival::sheets() {
    static const std::vector<std::string> list = {"main_gameimage.plist", "help_gameimage.plist"};
    return list;
}

std::string ArtArrival::loadSheets(const std::vector<std::string>& plists) {
    std::string missing;
    // Goes on after a failure so that one message can name them all: two bad sheets a and b give
    // "a", "b".
    for (const std::string& sheet : plists)
        if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet))
            missing += (missing.empty() ? "\"" : ", \"") + sheet + "\"";
    return missing;
}

void ArtArrival::setComesLater(bool later) { state() = State{.later = later, .ready = !later, .waiting = {}}; }

bool ArtArrival::getComesLater() { return state().later; }

bool ArtArrival::getIsReady() { return state().ready; }

void ArtArrival::whenReady(std::function<void()> open) {
    State& s = state();
    if (s.ready) {
        open();
        return;
    }
    // A later request replaces the waiting one without showing the indicator again, so the single
    // hide in arrived matches.
    if (!s.waiting) showIndicator();
    s.waiting = std::move(open);
}

bool ArtArrival::arrived() {
    State& s = state();
    if (s.ready) return true;
    const bool waited = static_cast<bool>(s.waiting);
    std::function<void()> open = std::move(s.waiting);
    s.waiting = nullptr;
    if (const std::string missing = loadSheets(sheets()); !missing.empty()) {
        engine::log(
            "GameApp: cannot open a run or the help without the art of %s: missing or damaged (resources in \"%s\")",
            missing.c_str(), engine::FileUtils::getInstance()->getResourceRoot().c_str());
        if (waited) hideIndicator();
        return false;
    }
    // Set before the opening runs, so that a whenReady call made inside it opens at once instead
    // of waiting.
    s.ready = true;
    if (waited) hideIndicator();
    if (open) open();
    return true;
}
