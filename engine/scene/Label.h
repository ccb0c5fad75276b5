#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

struct _TTF_Font;

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;  // design points
};

// A line (or lines) of UTF-8 text in a TrueType font. Rendered at fontSize x the content scale
// factor pixels so it is drawn one texel per pixel; the content size in points follows the text,
// or is the dimensions when they are given, the alignment placing the text inside them (a
// dimensions width also wraps the text). Anchor (0.5, 0.5). Drawn in the text colour times the
// node's colour, so either makes it black.
class Label : public Node {
public:
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                       Size dimensions = {}, TextHAlignment h = TextHAlignment::Left,
                                       TextVAlignment v = TextVAlignment::Top);
    static RefPtr<Label> createWithTTF(const TTFConfig& config, const std::string& text,
                                       TextHAlignment h = TextHAlignment::Left, float maxLineWidth = 0);

    Label();
    // False (and a log line from the font cache) when the font cannot be opened.
    bool initWithTTF(const std::string& text, const TTFConfig& config, Size dimensions, TextHAlignment h,
                     TextVAlignment v);

    // Renders again only when the text differs.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }

    // False, keeping the old font, when the new one cannot be opened.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return config_; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // For a label whose text changes as the game runs (a score): each text is drawn glyph by
    // glyph from a small atlas of the glyphs it has shown (the digits always among them), placed
    // as the whole line would place them, so a new text renders nothing and allocates nothing.
    // Single lines of printable ASCII only; any other text is rendered whole as before.
    void setDrawsFromGlyphAtlas(bool on);

    // The rendered text; null while the text is empty. Its version moves at each render. Drawn
    // from the glyph atlas, the atlas.
    Texture* getTexture() const { return texture_.get(); }
    // Where the rendered text sits in the content box (points, y up).
    Rect getTextRect() const { return {textOrigin_, textSize_}; }
    // Where its glyphs are drawn: the box of the rendered pixels that show, in the content box
    // (points, y up). Layouts that must not let text touch go by this rather than the line box,
    // which holds the font's ascent and descent. Empty while the text is.
    Rect getInkRect() const;

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    struct Glyph {
        int atlasX = 0, width = 0, height = 0;  // its picture in the atlas, pixels
        int left = 0;                           // the picture's left edge from the pen, pixels (0 or less)
        int advance = 0;
        int inkX0 = 0, inkY0 = 0, inkX1 = -1, inkY1 = -1;  // in its picture, pixels
    };
    struct Placed {
        uint8_t code;
        int x;  // the picture's left edge in the line, pixels
    };
    bool render();
    // Lays the text out from the atlas; false when the text or font does not suit it.
    bool placeGlyphs(_TTF_Font* font);
    // Makes the atlas hold the text's characters; false when one cannot be rendered.
    bool ensureGlyphs(_TTF_Font* font);
    void layout();
    // The font of config_, looked up (through the file system) only when the config or the
    // cache changed.
    _TTF_Font* font();

    std::string text_;
    TTFConfig config_;
    _TTF_Font* font_ = nullptr;
    unsigned fontGeneration_ = 0;
    int fontPixels_ = 0;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_{255, 255, 255, 255};
    RefPtr<Texture> texture_;
    bool hasText_ = false;
    Size textSize_;
    Vec2 textOrigin_;
    // In texture pixels (y down), found when first asked after a render.
    mutable bool inkKnown_ = false;
    mutable int inkX_ = 0, inkY_ = 0, inkW_ = 0, inkH_ = 0;

    bool fromAtlas_ = false;   // asked for
    bool atlasDrawn_ = false;  // the present text is drawn from the atlas
    _TTF_Font* atlasFont_ = nullptr;
    int atlasHeight_ = 0;
    std::string atlasChars_;          // in atlas order
    std::array<int8_t, 128> slot_{};  // a character's index in atlasChars_ + 1, 0 when absent
    std::array<Glyph, 128> glyphs_{};
    std::vector<int> kerning_;  // atlasChars_.size() squared, first character by row
    std::vector<Placed> placed_;
    int lineWidth_ = 0;  // pixels, of the text drawn from the atlas
    RefPtr<Texture> atlas_;
};

}  // namespace engine
