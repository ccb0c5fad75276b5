#pragma once
#include <map>
#include <string>
#include <utility>

struct _TTF_Font;

namespace engine {

// TrueType fonts opened once per (file, pixel size), for the whole process. Starts SDL_ttf when
// nobody has yet (tests; the player starts it itself).
class FontCache {
public:
    static FontCache* getInstance();

    // The font file resolved through FileUtils at that pixel size; null and one log line naming
    // the file when it cannot be found or opened.
    _TTF_Font* getFont(const std::string& fontFile, int pixelSize);
    size_t getFontCount() const { return fonts_.size(); }
    // Closes every font; labels open theirs again when they next render.
    void removeAllFonts();
    // Moves at each removeAllFonts: a font kept from before is closed when it differs.
    unsigned getGeneration() const { return generation_; }

private:
    unsigned generation_ = 0;
    std::map<std::pair<std::string, int>, _TTF_Font*> fonts_;
};

}  // namespace engine
