/*
 * Reads and writes the window's place as name=value text, and fits a remembered rectangle onto the
 * displays present now. Loading checks each wanted field and gives a state only when all of them
 * pass, so a caller gets a whole state or none. Fitting is separate from the file and works on
 * rectangles alone.
 */
#include "engine/platform/desktop/WindowState.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine::desktop {
namespace {
// Larger than any display; a bigger number is a damaged file, not a window.
constexpr int kMaxCoordinate = 1 << 16;
constexpr int kMinSize = 16;

// from_chars stops at the first character it cannot use, so the end check refuses "12px"; an empty
// string, a leading space or a plus sign fails as well.
bool parseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

// Shared area, 0 when the rectangles are apart or only touch. With x 0, w 100 against x 60, w 100
// the shared width is min(100, 160) - max(0, 60) = 40.
long overlap(const ScreenRect& a, const ScreenRect& b) {
    long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

std::optional<WindowState> loadWindowState(const std::string& path) {
    auto damaged = [&](const std::string& why) {
        log("Window: ignoring \"%s\": %s", path.c_str(), why.c_str());
        return std::nullopt;
    };
    // A few lines of numbers; anything much bigger is not ours.
    constexpr size_t kMaxBytes = 64 << 10;
    std::string text;
    if (int err = FileUtils::readRegularFile(path, kMaxBytes, text); err != 0)
        return err == ENOENT ? std::nullopt : damaged(FileUtils::describeReadError(err, kMaxBytes));
    std::istringstream in(text);
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return damaged("a line without '='");
        // emplace leaves an existing key alone and reports false, which is how a repeated name is
        // caught. The value is everything after the first '='.
        if (!fields.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
            return damaged("\"" + line.substr(0, eq) + "\" twice");
    }
    WindowState s;
    int fullscreen = 0;
    struct Field {
        const char* name;
        int* value;
        int min, max;
    };
    const Field wanted[] = {{"x", &s.rect.x, -kMaxCoordinate, kMaxCoordinate},
                            {"y", &s.rect.y, -kMaxCoordinate, kMaxCoordinate},
                            {"width", &s.rect.w, kMinSize, kMaxCoordinate},
                            {"height", &s.rect.h, kMinSize, kMaxCoordinate},
                            {"fullscreen", &fullscreen, 0, 1}};
    // Values are parsed straight into s, which is dropped on any failure. A name outside the table
    // stays unread in the map, so an extra line is ignored.
    for (const Field& f : wanted) {
        auto it = fields.find(f.name);
        if (it == fields.end()) return damaged(std::string("no ") + f.name);
        if (!parseInt(it->second, *f.value) || *f.value < f.min || *f.value > f.max)
            return damaged(std::string("bad ") + f.name + " \"" + it->second + "\"");
    }
    s.fullscreen = fullscreen == 1;
    return s;
}

bool saveWindowState(const std::string& path, const WindowState& s) {
    std::ostringstream text;
    text << "# The game's window when it was last closed.\n"
         << "x=" << s.rect.x << "\ny=" << s.rect.y << "\nwidth=" << s.rect.w << "\nheight=" << s.rect.h
         << "\nfullscreen=" << (s.fullscreen ? 1 : 0) << "\n";
    // A rename is all or nothing: a crash while writing leaves the old file, never half of one.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text.str();
        // Flushed before the test, so that an error in writing the buffered text is seen here and
        // not lost in the destructor.
        out.flush();
        if (!out) {
            log("Window: cannot write \"%s\"", tmp.c_str());
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        log("Window: cannot replace \"%s\"", path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

ScreenRect placeWithin(const ScreenRect& saved, const std::vector<ScreenRect>& displays) {
    if (displays.empty()) return saved;
    const ScreenRect* best = &displays[0];
    long most = 0;
    // Only a strictly larger overlap takes over, so of two equal ones the earlier display wins.
    for (const ScreenRect& d : displays)
        if (long o = overlap(saved, d); o > most) {
            most = o;
            best = &d;
        }
    const ScreenRect& d = *best;
    ScreenRect r = saved;
    // The size is cut first: std::clamp needs an upper bound no lower than its lower one, which
    // holds only once r.w <= d.w. On a display at x 0, 1920 wide, a saved x of 1800 with w 800
    // becomes 1920 - 800 = 1120.
    r.w = std::min(r.w, d.w);
    r.h = std::min(r.h, d.h);
    r.x = std::clamp(r.x, d.x, d.x + d.w - r.w);
    r.y = std::clamp(r.y, d.y, d.y + d.h - r.h);
    return r;
}

}  // namespace engine::desktop
