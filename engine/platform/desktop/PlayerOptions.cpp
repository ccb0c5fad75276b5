/*
 * Turns the command line into a PlayerOptions and builds the help text. parsePlayerOptions goes
 * through the arguments once from left to right, writing each option as it is read, and tries the
 * game's own flags after the built-in names. Numbers go through strict helpers that refuse
 * trailing characters, and the first bad argument ends the parse with a sentence in error. The
 * options may be partly filled by then, so they are of use only after a true result.
 */
#include "engine/platform/desktop/PlayerOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace engine::desktop {
namespace {
// strtol and strtof say a number was too large only through errno.
bool parseLong(const std::string& s, long& out) {
    // strtol would read an empty string as 0 and leave nothing behind to complain of, so it is
    // refused here.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // "12x" fails on the character left over, "-5" on its sign; out is written only on success.
    if (*end != '\0' || errno == ERANGE || v < 0) return false;
    out = v;
    return true;
}

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    // strtof also reads "inf" and "nan", which are no positions. Unlike in parseLong, out has been
    // overwritten even when the result is false.
    return *end == '\0' && errno != ERANGE && std::isfinite(out);
}

// FRAME[@X,Y], several separated by commas: "30,40@10,20" is frame 30 and frame 40 at (10,20).
bool parseTaps(const std::string& s, std::vector<Tap>& taps) {
    // In "30,40@10,20" the first comma comes before the @, so 30 is a tap of its own and i moves
    // to 3. From there the @ comes first: frame 40, x up to the comma at 8, y to the end.
    size_t i = 0;
    while (i < s.size()) {
        size_t at = s.find('@', i), comma = s.find(',', i);
        Tap t;
        // An @ beyond the next comma belongs to a later tap.
        if (at != std::string::npos && (comma == std::string::npos || at < comma)) {
            if (!parseLong(s.substr(i, at - i), t.frame)) return false;
            // After an @ the first comma parts X from Y, and only the second one ends the tap;
            // "5@10" has no Y and fails.
            size_t c1 = s.find(',', at);
            if (c1 == std::string::npos) return false;
            size_t c2 = s.find(',', c1 + 1);
            float x = 0, y = 0;
            if (!parseFloat(s.substr(at + 1, c1 - at - 1), x)) return false;
            if (!parseFloat(s.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), y))
                return false;
            t.at = Vec2(x, y);
            i = c2 == std::string::npos ? s.size() : c2 + 1;
        } else {
            if (!parseLong(s.substr(i, comma == std::string::npos ? std::string::npos : comma - i), t.frame))
                return false;
            i = comma == std::string::npos ? s.size() : comma + 1;
        }
        // Added to what is there already, so repeated --tap options add up.
        taps.push_back(t);
    }
    return !taps.empty();
}
}  // namespace

std::string playerUsage(const std::string& command, const std::vector<PlayerFlag>& flags) {
    std::string usage = "Usage: " + command +
                        " [options]\n"
                        "  --headless            no window: offscreen drawing (the game's frame unless --size)\n"
                        "  --size WxH            frame size in pixels (the window's first size)\n"
                        "  --window WxH          headless: draw the frame fitted into a window of WxH\n"
                        "  --real-time           headless: run the frames at 60 a second, not as fast as it can\n"
                        "  --frames N            run N frames at a fixed 1/60 s, then exit\n"
                        "  --screenshot PATH     write a PNG of the last frame\n"
                        "  --tap FRAME[@X,Y]     tap on that frame (down, up on the next) at design point X,Y\n"
                        "                        (origin bottom left; the centre if left out); repeatable,\n"
                        "                        or several separated by commas\n"
                        "  --data-dir DIR        writable folder (settings, captures, logs)\n"
                        "  --resources DIR       the folder holding the game's resources\n";
    for (const PlayerFlag& f : flags) {
        std::string line = "  " + f.name + (f.text ? " " + f.argument : "");
        // Pads to column 24, where the help of the built-in options starts; a longer flag gets a
        // single space instead, so 30 characters become 31.
        line.resize(std::max<size_t>(line.size() + 1, 24), ' ');
        usage += line + f.help + "\n";
    }
    return usage +
           "  --verbose             debug lines on stderr\n"
           "  --version             the version, then exit\n"
           "  --help                this text\n";
}

bool parsePlayerOptions(const std::vector<std::string>& args, PlayerOptions& o, std::string& error,
                        const std::vector<PlayerFlag>& flags) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own step then skips it. The reference a still
        // names the option, which the error messages below rely on.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // An empty folder name would quietly mean the default one (the user's own data).
            if (args[i + 1].empty()) {
                error = a + " needs a value, got an empty one";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--real-time") {
            o.realTime = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--size" || a == "--window") {
            if (!value(v)) return false;
            long w = 0, h = 0;
            size_t x = v.find('x');
            // The test for a missing x has to come first: npos + 1 wraps to 0, so "640" would
            // otherwise pass as 640x640. The lower limit also keeps a given width from being 0,
            // which the player takes as no size given.
            if (x == std::string::npos || !parseLong(v.substr(0, x), w) || !parseLong(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192) {
                error = a + " wants WxH in pixels (16 to 8192), got \"" + v + "\"";
                return false;
            }
            (a == "--size" ? o.width : o.windowWidth) = static_cast<int>(w);
            (a == "--size" ? o.height : o.windowHeight) = static_cast<int>(h);
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // Zero is a valid count, and no negative one gets through, which leaves values below 0
            // to mean that the option was not given.
            if (!parseLong(v, o.frames)) {
                error = "--frames wants a whole number from 0 to " + std::to_string(LONG_MAX) + ", got \"" + v + "\"";
                return false;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--tap") {
            if (!value(v)) return false;
            if (!parseTaps(v, o.taps)) {
                error = "--tap wants FRAME[@X,Y] (FRAME from 0 to " + std::to_string(LONG_MAX) + "), got \"" + v + "\"";
                return false;
            }
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--resources") {
            if (!value(o.resourceDir)) return false;
        } else {
            // Searched last, so a game flag with a built-in option's name is never reached.
            auto flag = std::find_if(flags.begin(), flags.end(), [&](const PlayerFlag& f) { return f.name == a; });
            if (flag == flags.end()) {
                error = "unknown option \"" + a + "\"";
                return false;
            }
            // The flag points at the game's own variables, which must still exist here. One with
            // both pointers is marked as given only after its text was accepted.
            if (flag->text && !value(*flag->text)) return false;
            if (flag->value) *flag->value = true;
        }
    }
    // A window runs until it is closed: these would be ignored there.
    if (!o.headless && !o.help && !o.version &&
        (o.frames >= 0 || !o.taps.empty() || !o.screenshot.empty() || o.realTime)) {
        // Checked after the loop, so --headless may stand anywhere on the line; --help and
        // --version are let through because they end the run before any window opens.
        error = "--frames, --tap, --screenshot and --real-time work only with --headless";
        return false;
    }
    return true;
}

}  // namespace engine::desktop
