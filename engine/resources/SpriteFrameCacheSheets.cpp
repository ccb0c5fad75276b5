// Reading sprite-sheet property lists into the frame cache (formats 1 to 3 as sheet packers write
// them).
#include <cstdlib>
#include <filesystem>

#include "engine/base/CheckedNumber.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {

// Reads the numbers of "{{x,y},{w,h}}" or "{x,y}" in order; false unless exactly `count` are
// found and nothing else but braces, commas and spaces stands between them.
bool parseNumbers(const std::string& text, float* out, int count) {
    // Braces, commas and blanks are only skipped, so nesting is not checked: "{{2,3},{40,50}}"
    // yields 2, 3, 40, 50.
    const char* p = text.c_str();
    int n = 0;
    while (*p) {
        char c = *p;
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        // One number too many fails here, before a write past the end of out.
        if (n == count) return false;
        char* end = nullptr;
        float v = std::strtof(p, &end);
        // strtof leaves end at p when it can read nothing, so a stray letter fails instead of
        // looping forever.
        if (end == p) return false;
        out[n++] = v;
        p = end;
    }
    // Too few fails as well: "{2,3}" read as a rectangle gives 2 where 4 are wanted.
    return n == count;
}

bool parseRect(const Value& v, Rect& r) {
    float f[4];
    if (!parseNumbers(v.asString(), f, 4)) return false;
    r = Rect(f[0], f[1], f[2], f[3]);
    return true;
}

bool parseVec(const Value& v, Vec2& p) {
    float f[2];
    if (!parseNumbers(v.asString(), f, 2)) return false;
    p = Vec2(f[0], f[1]);
    return true;
}

bool parseSize(const Value& v, Size& s) {
    Vec2 p;
    if (!parseVec(v, p)) return false;
    s = Size(p.x, p.y);
    return true;
}

// addSpriteFramesWithFile gathers these for the whole sheet before any reaches the cache.
struct FrameInfo {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::vector<std::string> aliases;
};

// One frame's entry; a short reason in `why` when something needed is missing or unreadable.
bool readFrame(const Value& f, int format, FrameInfo& info, std::string& why) {
    // Format 3 has key names of its own and lists aliases; formats 1 and 2 share the other set of
    // keys.
    if (format == 3) {
        if (!parseRect(f["textureRect"], info.rect)) return why = "no readable textureRect", false;
        // Optional fields may be absent, but one that is present must be readable.
        if (f.has("spriteOffset") && !parseVec(f["spriteOffset"], info.offset))
            return why = "unreadable spriteOffset", false;
        if (f.has("spriteSourceSize") && !parseSize(f["spriteSourceSize"], info.original))
            return why = "unreadable spriteSourceSize", false;
        info.rotated = f["textureRotated"].asBool();
        for (const Value& a : f["aliases"].asVector()) info.aliases.push_back(a.asString());
    } else {
        if (!parseRect(f["frame"], info.rect)) return why = "no readable frame", false;
        if (f.has("offset") && !parseVec(f["offset"], info.offset)) return why = "unreadable offset", false;
        if (f.has("sourceSize") && !parseSize(f["sourceSize"], info.original))
            return why = "unreadable sourceSize", false;
        // Only format 2 is asked for rotation here, so a format 1 frame stays unrotated even when
        // the key is present.
        info.rotated = format == 2 && f["rotated"].asBool();
    }
    if (info.rect.size.width <= 0 || info.rect.size.height <= 0) return why = "an empty frame rectangle", false;
    // Without a usable source size the frame counts as untrimmed: a 40 x 50 rectangle gets an
    // original size of 40 x 50.
    if (info.original.width <= 0 || info.original.height <= 0) info.original = info.rect.size;
    return true;
}

// The sheet's image: named in the metadata beside the list, else the list's own name with .png.
std::string texturePathFor(const std::string& plistPath, const Value& metadata) {
    namespace fs = std::filesystem;
    std::string name = metadata["textureFileName"].asString();
    if (name.empty()) name = metadata["realTextureFileName"].asString();
    // For "sheets/ui.plist" the result is "sheets/ui.png" without a name and "sheets/art.png" with
    // the name "art.png".
    fs::path list(plistPath);
    if (name.empty()) return list.replace_extension(".png").lexically_normal().string();
    return (list.parent_path() / name).lexically_normal().string();
}

// The sheet's property list, its full path and its format (1 to 3); false and a log line when
// it cannot be used.
bool readSheet(const std::string& plistFile, std::string& path, Value& root, int& format) {
    path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (path.empty()) {
        log("SpriteFrameCache: cannot find sprite sheet \"%s\"", plistFile.c_str());
        return false;
    }
    if (!loadPropertyList(path, root)) return false;  // the reader has logged why
    // Callers walk or search the frames as a map, so other types are refused here.
    if (root["frames"].getType() != Value::Type::Map) {
        log("SpriteFrameCache: \"%s\" has no frames dictionary", plistFile.c_str());
        return false;
    }
    const Value& metadata = root["metadata"];
    if (!metadata.has("format")) {
        log("SpriteFrameCache: \"%s\" names no sheet format; formats 1 to 3 are read", plistFile.c_str());
        return false;
    }
    std::optional<int> checked =
        requiredInt(metadata["format"].asDouble(), 1, 3, {"SpriteFrameCache: \"" + plistFile + "\"", "format"},
                    "the sheet is not loaded");
    if (!checked) return false;
    format = *checked;
    return true;
}

}  // namespace

// Runs the same reader and checks as a full load, so a frame with any unreadable field gives no
// size. frameName must be the entry's own key; aliases are not searched. pixels is written only on
// success.
bool SpriteFrameCache::readFrameSize(const std::string& plistFile, const std::string& frameName, Size& pixels) {
    std::string path, why;
    Value root;
    int format = 0;
    if (!readSheet(plistFile, path, root, format)) return false;
    const Value& frames = root["frames"];
    FrameInfo info;
    if (!frames.has(frameName)) {
        log("SpriteFrameCache: \"%s\" has no frame \"%s\"", plistFile.c_str(), frameName.c_str());
        return false;
    }
    if (!readFrame(frames[frameName], format, info, why)) {
        log("SpriteFrameCache: frame \"%s\" of \"%s\" has %s", frameName.c_str(), plistFile.c_str(), why.c_str());
        return false;
    }
    pixels = info.original;
    return true;
}

// Works in two halves: reading, checking and finding the image can fail and leave the cache as it
// was; replacing the old frames begins only after all of that has succeeded.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
    std::string path;
    Value root;
    int format = 0;
    if (!readSheet(plistFile, path, root, format)) return false;
    const Value& frames = root["frames"];
    const Value& metadata = root["metadata"];

    // Check every frame before touching the cache, so a bad sheet adds nothing.
    std::vector<std::pair<std::string, FrameInfo>> parsed;
    for (const auto& [name, entry] : frames.asMap()) {
        FrameInfo info;
        std::string why;
        if (!readFrame(entry, format, info, why)) {
            log("SpriteFrameCache: frame \"%s\" of \"%s\" has %s", name.c_str(), plistFile.c_str(), why.c_str());
            return false;
        }
        parsed.emplace_back(name, std::move(info));
    }

    std::string texPath = texturePathFor(path, metadata);
    RefPtr<Texture> texture = TextureCache::getInstance()->addImageDeferred(texPath);
    if (!texture) {
        log("SpriteFrameCache: the image of \"%s\" (\"%s\") cannot be loaded", plistFile.c_str(), texPath.c_str());
        return false;
    }

    // Loading a sheet again replaces its frames; a name that another sheet had moves here.
    removeSpriteFramesFromFile(plistFile);
    // Taken after the removal, which erases the old entry. The entry is made even for a sheet
    // without frames, so it still counts as loaded. Map references stay valid while frames are
    // added.
    std::vector<std::string>& names = namesByFile_[plistFile];
    // Gives a name to this sheet. It is first struck from other sheets' lists: if A and B both
    // have "ok" and B loads last, unloading A later must not drop B's frame.
    auto claim = [&](const std::string& name, SpriteFrame* frame) {
        if (frames_.count(name))
            for (auto& [file, list] : namesByFile_)
                if (&list != &names) std::erase(list, name);
        frames_[name] = frame;
        names.push_back(name);
    };
    for (auto& [name, info] : parsed) {
        RefPtr<SpriteFrame> frame = SpriteFrame::create(texture, info.rect, info.rotated, info.offset, info.original);
        claim(name, frame);
        // An alias is a second key for the same SpriteFrame object and is listed with the sheet,
        // so it goes when the sheet goes.
        for (const std::string& alias : info.aliases)
            if (!alias.empty()) claim(alias, frame);
    }
    return true;
}

}  // namespace engine
