/*
 * Turns a run into lines of text and back, and tells whether it still fits the present game.
 * toText writes a field per line; parse reads them into a scratch Replay and hands it over once
 * the whole text has passed; load and save put the file access around these two. The digests are
 * only carried along by parse: whyNotPlayable compares them with the present ones, so a replay
 * that loads may still be refused for playing.
 */
#include "Game/Replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "Game/GameLayer.h"
#include "Game/Object/Level.h"
#include "Game/RunRules.h"
#include "engine/base/TextLines.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/DurableFile.h"

namespace {
// A replay of a long run holds a few thousand taps; anything far bigger is not one of ours.
const size_t kMaxFileBytes = 4 << 20;
const size_t kTapsPerLine = 20;

std::string digestOfBytes(const std::string& bytes) {
    // FNV-1a: tells versions apart; nothing here needs to resist a forger.
    uint64_t h = 14695981039346656037ull;
    // Taken as unsigned: a signed char of 0x80 or more would extend its sign and flip the upper
    // bits of h too, giving another digest for the same bytes.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Eight characters of prefix, 16 digits and the closing NUL need 25 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "fnv1a64:%016" PRIx64, h);
    return text;
}

std::string digestOf(const std::string& file) {
    std::string bytes;
    // A word rather than an empty text, because parse refuses a replay whose course or levels
    // digest is empty.
    if (!engine::FileUtils::getInstance()->readFile(file, bytes)) return "none";
    return digestOfBytes(bytes);
}

// Reads a decimal number without a sign; out is written only on success. strtoull by itself would
// skip a leading space and accept a sign, turning "-1" into the largest unsigned value, so those
// are turned away first. For "12x" it stops at the x, short of the end, and the text is refused.
bool parseWhole(const std::string& s, long long& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an ERANGE left by an earlier call
    // would look like a failure here.
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // The whole text: "4\0junk" is not 4.
    if (end != s.c_str() + s.size() || errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX)) return false;
    out = static_cast<long long>(v);
    return true;
}
// A replay comes from someone else: what it holds is shown only as printable ASCII, and short,
// so that no terminal control sequence or flood of text reaches the screen.
std::string shown(const std::string& s) {
    // Counts bytes read, not characters written: 40 escaped bytes come out as 160 characters.
    const size_t kMaxShown = 40;
    std::string out;
    for (size_t i = 0; i < s.size() && i < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (s.size() > kMaxShown) out += "...";
    return out;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted. parse cuts a final carriage return before it
// asks, or files with CRLF line ends would be refused.
bool hasControlCharacter(const std::string& line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// Built at the first call, so it is ready even for a caller that runs during static
// initialisation.
std::string& watchCommand() {
    static std::string command = "./play";
    return command;
}

// The same bounds as in parse's screen branch; if the two differed, toText could write a line that
// parse refuses.
bool screenIsReadable(int w, int h) { return w >= 16 && h >= 16 && w <= 8192 && h <= 8192; }
}  // namespace

void Replay::setWatchCommand(const std::string& command) { watchCommand() = command; }

std::string Replay::toText() const {
    std::string out = "# A run of Ring on a wire. Watch it with: " + watchCommand() + " --replay FILE\n";
    out += "version " + std::to_string(version) + "\n";
    // Padded to full width: a seed of 255 is written as 00000000000000ff.
    char seedText[32];
    std::snprintf(seedText, sizeof seedText, "%016" PRIx64, seed);
    out += "seed " + std::string(seedText) + "\n";
    out += "course " + courseDigest + "\n";
    out += "levels " + levelsDigest + "\n";
    out += "rules " + rulesDigest + "\n";
    // A replay played on no frame (a tool's) says nothing of one; the reader would refuse 0x0.
    if (screenIsReadable(screenWidth, screenHeight))
        out += "screen " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "\n";
    // An unknown ending, -1, is left out since parseWhole takes no sign; on reading, the missing
    // line leaves the default -1 in place.
    if (distance >= 0) out += "distance " + std::to_string(distance) + "\n";
    if (deathStep >= 0) out += "death " + std::to_string(deathStep) + "\n";
    out += "# the steps of 1/60 s in which the ring jumped; 0 is the run's opening jump\n";
    // 45 taps make lines of 20, 20 and 5, which parse joins again. Without taps no line is
    // written, and parse does not ask for one.
    for (size_t i = 0; i < taps.size(); i += kTapsPerLine) {
        out += "taps";
        for (size_t k = i; k < taps.size() && k < i + kTapsPerLine; ++k) out += " " + std::to_string(taps[k]);
        out += "\n";
    }
    return out;
}

// On failure out keeps what it held. A repeated field takes its last value, except taps, whose
// lines add up.
bool Replay::parse(const std::string& text, Replay& out, std::string& error) {
    Replay r;
    // Marks the version line as not yet seen. The default, kVersion, would let a text without one
    // pass; a line in the text cannot give 0, as values below 1 are refused.
    r.version = 0;
    size_t at = 0;
    std::string_view view;
    int number = 0;
    bool haveSeed = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (engine::nextLine(text, at, view)) {
        std::string line(view);
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments are skipped before the check for control characters, so their content is not
        // examined.
        if (line.empty() || line[0] == '#') continue;
        if (hasControlCharacter(line)) return fail("holds a control character (a NUL or another byte below space)");
        // Only the first space divides the line. With two spaces after "version" the value begins
        // with a space, which parseWhole refuses.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        long long v = 0;
        if (key == "version") {
            if (!parseWhole(value, v) || v < 1) return fail("the version should be a whole number");
            if (v > kVersion)
                return fail("a replay of version " + value + " needs a newer game (this one reads version " +
                            std::to_string(kVersion) + ")");
            r.version = static_cast<int>(v);
        } else if (key == "seed") {
            // Sixteen hex digits fill 64 bits exactly, so the conversion below cannot overflow;
            // the digit check also keeps out signs and an "0x" prefix.
            if (value.empty() || value.size() > 16 ||
                value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail("the seed should be up to 16 hex digits");
            r.seed = std::strtoull(value.c_str(), nullptr, 16);
            haveSeed = true;
        } else if (key == "course") {
            r.courseDigest = value;
        } else if (key == "levels") {
            r.levelsDigest = value;
        } else if (key == "rules") {
            r.rulesDigest = value;
        } else if (key == "screen") {
            const size_t x = value.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseWhole(value.substr(0, x), w) || !parseWhole(value.substr(x + 1), h) ||
                w < 16 || h < 16 || w > 8192 || h > 8192)
                return fail("the screen should be WxH in pixels");
            r.screenWidth = static_cast<int>(w);
            r.screenHeight = static_cast<int>(h);
        } else if (key == "distance") {
            if (!parseWhole(value, v)) return fail("the distance should be whole metres");
            r.distance = v;
        } else if (key == "death") {
            // long has 32 bits on some platforms; this limit keeps the cast exact there too.
            if (!parseWhole(value, v) || v > INT32_MAX) return fail("the death should be a step number");
            r.deathStep = static_cast<long>(v);
        } else if (key == "taps") {
            // Words apart by spaces or tabs (the only white space a line may hold).
            size_t end = 0;
            for (size_t start; (start = value.find_first_not_of(" \t", end)) != std::string::npos;) {
                // For the last word end becomes npos: substr then takes the rest, and the next
                // search from npos finds nothing, which ends the loop.
                end = value.find_first_of(" \t", start);
                const std::string word = value.substr(start, end - start);
                if (!parseWhole(word, v) || v > INT32_MAX) return fail("\"" + shown(word) + "\" is not a step number");
                // Compares with the last tap of earlier taps lines as well, so the order holds
                // across the whole file.
                if (!r.taps.empty() && v <= r.taps.back()) return fail("the taps should be in order, each step once");
                r.taps.push_back(static_cast<long>(v));
            }
        } else {
            return fail("unknown field \"" + shown(key) + "\"");
        }
    }
    if (r.version == 0) return fail("no version line: not a replay");
    if (!haveSeed || r.courseDigest.empty() || r.levelsDigest.empty())
        return fail("the seed, course and levels lines are all needed");
    if (r.rulesDigest.empty()) {
        // Version 1 had no such line, so its digest is filled in and whyNotPlayable can treat both
        // versions alike.
        if (r.version >= 2) return fail("no rules line: the rules the run was played on are not known");
        r.rulesDigest = kFirstRulesDigest;
    }
    out = std::move(r);
    return true;
}

bool Replay::load(const std::string& path, Replay& out, std::string& error) {
    std::string text;
    const int err = engine::FileUtils::readRegularFile(path, kMaxFileBytes, text);
    if (err == EISDIR) {
        error = path + " is a folder, not a replay";
        return false;
    }
    if (err == EFBIG) {
        error = path + " is too big for a replay";
        return false;
    }
    if (err != 0) {
        error = "cannot open " + path + ": " + engine::FileUtils::describeReadError(err, kMaxFileBytes);
        return false;
    }
    if (text.empty()) {
        error = path + " is empty: not a replay";
        return false;
    }
    if (!parse(text, out, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

bool Replay::save(const std::string& path, std::string* reason) const {
    std::string error;
    if (engine::writeFileDurably(path, toText(), error) == engine::WriteResult::Written) return true;
    if (reason) *reason = error;
    return false;
}

int Replay::removeStaleTemporaries(const std::string& folder) {
    int removed = 0;
    for (const char* file : {kLastFile, kBestFile}) removed += engine::FileUtils::removeTemporariesOf(folder + file);
    return removed;
}

// Nothing is kept here between calls: the digest is worked out anew from what the file holds at
// that moment.
std::string Replay::currentCourseDigest() { return digestOf(GameLayer::getCourseFile()); }
std::string Replay::currentLevelsDigest() { return digestOf(Level::getTableFile()); }
std::string Replay::currentRulesDigest() { return digestOfBytes(RunRules::describe()); }

std::string Replay::whyNotPlayable() const {
    // Checked first, so a mismatch in the rules is reported without reading the course and level
    // files.
    if (rulesDigest != currentRulesDigest())
        return "this replay was played on other rules of the game (the ring, the wire or the scroll) than this game "
               "has (" +
               rulesDigest + ", here " + currentRulesDigest() +
               "); it would play a different game, so it is not played";
    const bool course = courseDigest == currentCourseDigest();
    const bool levels = levelsDigest == currentLevelsDigest();
    if (course && levels) return {};
    // At least one of the two differs here, so the last choice can only mean the level table.
    std::string what = !course && !levels ? "course and level table" : !course ? "course" : "level table";
    return "this replay was recorded on another version of the " + what +
           " than this game has; it would play a different game, so it is not played";
}
