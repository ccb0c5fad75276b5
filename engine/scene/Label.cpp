/*
 * Turns a string into textured quads along one of two paths: a texture holding the whole rendered
 * text, or an atlas of single glyphs placed with stored metrics and kerning. Setters for text,
 * font, dimensions and alignment end in render(), which picks the path, finds the text size and
 * has layout() place the text in the content box. draw() and getInkRect() then read that state and
 * branch on atlasDrawn_. Glyph and surface measures are pixels with y down; dividing by the
 * content scale factor gives points, which are laid out with y up.
 */
#include "engine/scene/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/PixelFormat.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FontCache.h"

namespace engine {
namespace {
float csf() { return Director::getInstance()->getContentScaleFactor(); }
// Rounded to the nearest pixel: 12.5 points at a scale factor of 1.5 are 18.75, so the font is
// opened at 19.
int pixelSizeFor(float fontSize) { return static_cast<int>(std::lround(fontSize * csf())); }
}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                   Size dimensions, TextHAlignment h, TextVAlignment v) {
    TTFConfig config{fontFile, fontSize};
    return createWith<Label>([&](Label& l) { return l.initWithTTF(text, config, dimensions, h, v); });
}

RefPtr<Label> Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment h,
                                   float maxLineWidth) {
    return createWith<Label>([&](Label& l) {
        // A height of 0 lets the box follow the text; a maxLineWidth of 0 likewise means no
        // wrapping.
        return l.initWithTTF(text, config, {maxLineWidth, 0}, h, TextVAlignment::Top);
    });
}

// Reuses font_ while the cache generation and the pixel size both stand; the pixel size also moves
// when the content scale factor does. The path is not compared, because initWithTTF and
// setTTFConfig replace font_ together with config_. A failed lookup leaves null, so the next call
// tries again.
_TTF_Font* Label::font() {
    FontCache* cache = FontCache::getInstance();
    const int pixels = pixelSizeFor(config_.fontSize);
    if (!font_ || fontGeneration_ != cache->getGeneration() || fontPixels_ != pixels) {
        font_ = cache->getFont(config_.fontFilePath, pixels);
        fontGeneration_ = cache->getGeneration();
        fontPixels_ = pixels;
    }
    return font_;
}

bool Label::initWithTTF(const std::string& text, const TTFConfig& config, Size dimensions, TextHAlignment h,
                        TextVAlignment v) {
    // Looked up before any member is written, so a failure leaves the label as it was.
    TTF_Font* f = FontCache::getInstance()->getFont(config.fontFilePath, pixelSizeFor(config.fontSize));
    if (!f) return false;
    font_ = f;
    // Recorded with the font so that font(), called from render(), finds the entry current and
    // does not look it up again.
    fontGeneration_ = FontCache::getInstance()->getGeneration();
    fontPixels_ = pixelSizeFor(config.fontSize);
    text_ = text;
    config_ = config;
    dimensions_ = dimensions;
    hAlign_ = h;
    vAlign_ = v;
    // The result is ignored: an empty text renders nothing but still makes a valid label.
    render();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

bool Label::setTTFConfig(const TTFConfig& config) {
    TTF_Font* f = FontCache::getInstance()->getFont(config.fontFilePath, pixelSizeFor(config.fontSize));
    if (!f) return false;
    font_ = f;
    fontGeneration_ = FontCache::getInstance()->getGeneration();
    fontPixels_ = pixelSizeFor(config.fontSize);
    config_ = config;
    render();
    return true;
}

void Label::setDimensions(float width, float height) {
    dimensions_ = {width, height};
    // A full render rather than layout() alone, since the width decides both the wrapping and
    // whether the atlas may be used.
    render();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    // Wrapped lines are aligned inside the rendered picture, so moving the picture in its box
    // would not be enough.
    render();
}

// Clears the results of the last render, tries the glyph atlas if asked for, and otherwise renders
// the text whole. Each way out runs layout(), so the content size follows even when nothing could
// be drawn. Returns whether there is something to draw.
bool Label::render() {
    hasText_ = false;
    inkKnown_ = false;
    textSize_ = {};
    atlasDrawn_ = false;
    // Empty text asks for no font, which skips both paths and leaves a zero text size and no
    // texture.
    TTF_Font* font = text_.empty() ? nullptr : this->font();
    if (font && fromAtlas_ && placeGlyphs(font)) {
        hasText_ = true;
        layout();
        return true;
    }
    // The atlas is kept for the next text that suits it; a whole line gets a texture of its own.
    if (texture_.get() == atlas_.get()) texture_.reset();
    if (font) {
        // Rendered white: the colours are applied per vertex when drawn.
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = nullptr;
        float k = csf();
        // A newline needs the wrapping call even without a width, as the plain one sets a single
        // line.
        bool wraps = dimensions_.width > 0 || text_.find('\n') != std::string::npos;
        if (wraps) {
            TTF_SetFontWrappedAlign(font, hAlign_ == TextHAlignment::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                          : hAlign_ == TextHAlignment::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                             : TTF_WRAPPED_ALIGN_LEFT);
            // Points to pixels: a width of 100 at scale 2 wraps at 200. With 0, lines break at
            // newlines only.
            Uint32 wrap = dimensions_.width > 0 ? static_cast<Uint32>(std::lround(dimensions_.width * k)) : 0;
            s = TTF_RenderUTF8_Blended_Wrapped(font, text_.c_str(), white, wrap);
        } else {
            s = TTF_RenderUTF8_Blended(font, text_.c_str(), white);
        }
        if (!s) {
            log("Label: cannot render text in \"%s\": %s", config_.fontFilePath.c_str(), TTF_GetError());
        } else {
            textSize_ = {s->w / k, s->h / k};
            // An existing texture takes the new surface, so a pointer from getTexture() stays the
            // same object across whole-text renders. The surface is handed over and not freed
            // here.
            if (texture_) {
                texture_->replaceSurface(s);
            } else {
                texture_ = Texture::createWithSurface(s);
            }
            hasText_ = texture_ && texture_->getSurface();
        }
    }
    if (!hasText_) texture_.reset();
    layout();
    return hasText_;
}

void Label::setDrawsFromGlyphAtlas(bool on) {
    if (on == fromAtlas_) return;
    fromAtlas_ = on;
    render();
}

// Returns at once when every character has a slot. Otherwise it draws a new sheet for the old
// characters, the digits and the new ones, then measures the kerning of all pairs. While the font
// stays the same, the present atlas and its tables are left alone until the new sheet exists, so a
// failure before that costs nothing already held.
bool Label::ensureGlyphs(TTF_Font* font) {
    // Pictures, metrics and kerning belong to one font at one size, so another font starts from an
    // empty set.
    if (font != atlasFont_) {
        atlasFont_ = font;
        atlasChars_.clear();
        slot_.fill(0);
        atlas_.reset();
    }
    // Without an atlas the glyphs count as missing whatever slot_ says, because the slots are
    // filled before the texture is made.
    bool missing = !atlas_;
    for (char c : text_) missing = missing || slot_[static_cast<uint8_t>(c)] == 0;
    if (!missing) return true;
    // The digits come at once, so a counting text never needs the atlas made again.
    std::string chars = atlasChars_;
    // New characters go to the end, so those already held keep their index. For a first text "Hi",
    // chars becomes "0123456789Hi" and H has index 10.
    auto add = [&](char c) {
        if (chars.find(c) == std::string::npos) chars += c;
    };
    for (char c = '0'; c <= '9'; ++c) add(c);
    for (char c : text_) add(c);

    const SDL_Color white{255, 255, 255, 255};
    std::vector<SDL_Surface*> pictures;
    int width = 0, height = 0;
    for (char c : chars) {
        // In the sheet's format already, so that the copy into it is a plain one.
        SDL_Surface* drawn = TTF_RenderGlyph32_Blended(font, static_cast<uint8_t>(c), white);
        SDL_Surface* p = convertToRgba32(drawn);
        SDL_FreeSurface(drawn);
        // Stopping early leaves fewer pictures than characters, which is how the failure is
        // noticed below: no sheet is made.
        if (!p) break;
        pictures.push_back(p);
        width += p->w + 1;  // a clear column between glyphs
        height = std::max(height, p->h);
    }
    SDL_Surface* sheet =
        pictures.size() == chars.size()
            ? SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32)
            : nullptr;
    int x = 0;
    for (size_t i = 0; sheet && i < pictures.size(); ++i) {
        SDL_Surface* p = pictures[i];
        Glyph& g = glyphs_[static_cast<uint8_t>(chars[i])];
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        TTF_GlyphMetrics32(font, static_cast<uint8_t>(chars[i]), &minX, &maxX, &minY, &maxY, &advance);
        // The default ink box is empty (inkX1 is -1, below inkX0), and stays so for a glyph
        // without visible pixels, such as a space.
        g = Glyph{};
        g.atlasX = x;
        g.width = p->w;
        g.height = p->h;
        // A single glyph's picture starts at the pen, or at the glyph's left edge left of it.
        g.left = std::min(0, minX);
        g.advance = advance;
        if (SDL_LockSurface(p) == 0) {
            for (int y = 0; y < p->h; ++y) {
                const Uint32* row =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(p->pixels) + y * p->pitch);
                for (int px = 0; px < p->w; ++px) {
                    Uint8 r, gr, b, a;
                    SDL_GetRGBA(row[px], p->format, &r, &gr, &b, &a);
                    if (a == 0) continue;
                    // The first visible pixel sets the box outright. Taking the minimum with the
                    // default 0 would pin the left edge there even when the ink starts at pixel 3.
                    if (g.inkX1 < g.inkX0) {
                        g.inkX0 = g.inkX1 = px;
                        g.inkY0 = g.inkY1 = y;
                    }
                    g.inkX0 = std::min(g.inkX0, px);
                    g.inkX1 = std::max(g.inkX1, px);
                    g.inkY0 = std::min(g.inkY0, y);
                    g.inkY1 = std::max(g.inkY1, y);
                }
            }
            SDL_UnlockSurface(p);
        }
        // A plain copy keeps colour and alpha as they are. Blending onto the clear sheet would
        // multiply the colour by alpha and darken the glyph edges.
        SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_NONE);
        // Each picture starts at row 0, so tops line up; draw() relies on this when it hangs
        // glyphs from the top of the line.
        SDL_Rect at{x, 0, p->w, p->h};
        SDL_BlitSurface(p, nullptr, sheet, &at);
        x += p->w + 1;
    }
    for (SDL_Surface* p : pictures) SDL_FreeSurface(p);
    if (!sheet) return false;
    // Pair kerning as the whole line's shaping applies it, measured once a pair: the pair's
    // width less the second glyph's own.
    const size_t n = chars.size();
    kerning_.assign(n * n, 0);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b) {
            const char pair[3] = {chars[a], chars[b], 0}, second[2] = {chars[b], 0};
            int pairWidth = 0, secondWidth = 0, h = 0;
            TTF_SizeUTF8(font, pair, &pairWidth, &h);
            TTF_SizeUTF8(font, second, &secondWidth, &h);
            const Glyph &ga = glyphs_[static_cast<uint8_t>(chars[a])], &gb = glyphs_[static_cast<uint8_t>(chars[b])];
            // Solved from pairWidth = ga.advance + kerning + gb.left + secondWidth - ga.left. With
            // widths 18 and 10, an advance of 10, ga.left -1 and gb.left 0, this gives 18 - 10 - 0
            // - 10 - 1 = -3.
            kerning_[a * n + b] = pairWidth - secondWidth - gb.left - ga.advance + ga.left;
        }
    atlasChars_ = chars;
    // One more than the index, so 0 can mean absent. placeGlyphs admits 95 different characters at
    // most, which fits int8_t.
    for (size_t i = 0; i < n; ++i) slot_[static_cast<uint8_t>(chars[i])] = static_cast<int8_t>(i + 1);
    atlasHeight_ = height;
    atlas_ = Texture::createWithSurface(sheet);
    // The longest text placeGlyphs accepts, so placing later texts does not grow the vector.
    placed_.reserve(64);
    return atlas_ != nullptr;
}

// Walks a pen along the line, adding kerning and advances, and records where each glyph's picture
// goes. On success texture_ shares the atlas and the text size is set; on false, render() falls
// back to the whole text.
bool Label::placeGlyphs(TTF_Font* font) {
    if (dimensions_.width > 0 || text_.size() > 64) return false;
    // Must come before ensureGlyphs: slot_ and glyphs_ have 128 entries, and a byte of a
    // multi-byte character would index past them.
    for (char c : text_)
        if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) return false;
    if (!ensureGlyphs(font)) return false;
    const size_t n = atlasChars_.size();
    placed_.clear();
    int pen = 0, right = 0, first = 0, previous = -1;
    for (size_t i = 0; i < text_.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text_[i]);
        const Glyph& g = glyphs_[c];
        // Row of the previous character, column of this one: with only the digits held, "12" reads
        // entry 1 * 10 + 2 = 12.
        if (previous >= 0) pen += kerning_[static_cast<size_t>(previous) * n + static_cast<size_t>(slot_[c] - 1)];
        if (i == 0) first = g.left;
        placed_.push_back({c, pen + g.left});
        // A maximum, since a glyph reaching past its advance may end further right than the one
        // after it.
        right = std::max(right, pen + g.left + g.width);
        pen += g.advance;
        previous = slot_[c] - 1;
    }
    // Moves the line so that the first picture starts at 0; a first glyph with left -2 shifts
    // everything by 2.
    for (Placed& p : placed_) p.x -= first;
    lineWidth_ = right - first;
    const float k = csf();
    // The height is that of the tallest picture in the atlas, not of this text, so the line height
    // stays put while the atlas does.
    textSize_ = {static_cast<float>(lineWidth_) / k, static_cast<float>(atlasHeight_) / k};
    texture_ = atlas_;
    atlasDrawn_ = true;
    return true;
}

// From the atlas, joins the ink boxes stored per glyph. For a whole texture, scans the pixels once
// per render and keeps the result in pixels without the origin, which is added on return.
Rect Label::getInkRect() const {
    if (atlasDrawn_) {
        // Starts inside out, so the first inked glyph sets all four sides; a text of spaces alone
        // leaves it so and gives an empty rectangle.
        int x0 = lineWidth_, y0 = atlasHeight_, x1 = -1, y1 = -1;
        for (const Placed& p : placed_) {
            const Glyph& g = glyphs_[p.code];
            if (g.inkX1 < g.inkX0) continue;
            x0 = std::min(x0, p.x + g.inkX0);
            x1 = std::max(x1, p.x + g.inkX1);
            y0 = std::min(y0, g.inkY0);
            y1 = std::max(y1, g.inkY1);
        }
        if (x1 < x0) return {};
        const float k = csf();
        // Rows are inclusive and count down, hence the flip: with an atlas height of 20 and last
        // ink row 14, the ink starts 20 - 1 - 14 = 5 pixels above the bottom.
        return {textOrigin_.x + static_cast<float>(x0) / k,
                textOrigin_.y + static_cast<float>(atlasHeight_ - 1 - y1) / k, static_cast<float>(x1 - x0 + 1) / k,
                static_cast<float>(y1 - y0 + 1) / k};
    }
    if (!hasText_ || !texture_ || !texture_->getSurface()) return {};
    if (!inkKnown_) {
        SDL_Surface* s = texture_->getSurface();
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        if (SDL_LockSurface(s) == 0) {
            const Uint8* rows = static_cast<const Uint8*>(s->pixels);
            for (int y = 0; y < s->h; ++y) {
                const Uint32* row = reinterpret_cast<const Uint32*>(rows + y * s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    Uint8 r, g, b, a;
                    SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
                    if (a == 0) continue;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
            SDL_UnlockSurface(s);
        }
        inkKnown_ = true;
        inkX_ = x0;
        inkY_ = y0;
        // With no visible pixel the extents are still inside out and the size becomes 0, which is
        // returned as an empty rectangle.
        inkW_ = x1 >= x0 ? x1 - x0 + 1 : 0;
        inkH_ = y1 >= y0 ? y1 - y0 + 1 : 0;
    }
    if (inkW_ == 0 || inkH_ == 0) return {};
    // Pixels to points; rows count down from the top of the text.
    const SDL_Surface* s = texture_->getSurface();
    const float kx = textSize_.width / static_cast<float>(s->w), ky = textSize_.height / static_cast<float>(s->h);
    return {textOrigin_.x + static_cast<float>(inkX_) * kx,
            textOrigin_.y + static_cast<float>(s->h - inkY_ - inkH_) * ky, static_cast<float>(inkW_) * kx,
            static_cast<float>(inkH_) * ky};
}

// Given dimensions replace the text size side by side, so one may be fixed while the other follows
// the text. Left and Bottom are offset 0. A text larger than the box gets a negative offset: 30
// high in a box of 20, aligned to the top, y is -10 and the excess hangs below.
void Label::layout() {
    Size box = textSize_;
    if (dimensions_.width > 0) box.width = dimensions_.width;
    if (dimensions_.height > 0) box.height = dimensions_.height;
    float x = 0, y = 0;
    if (hAlign_ == TextHAlignment::Center) x = (box.width - textSize_.width) / 2;
    if (hAlign_ == TextHAlignment::Right) x = box.width - textSize_.width;
    if (vAlign_ == TextVAlignment::Top) y = box.height - textSize_.height;
    if (vAlign_ == TextVAlignment::Center) y = (box.height - textSize_.height) / 2;
    textOrigin_ = {x, y};
    setContentSize(box);
}

void Label::draw(Renderer& renderer, const VisitState& state) {
    if (!hasText_ || !texture_) return;
    Color4B c = vertexColor(state);
    // Channels multiply as fractions of 255: 200 times 128 gives 25600 / 255, cut to 100, while
    // 255 leaves the other factor unchanged.
    c = {static_cast<uint8_t>(c.r * textColor_.r / 255), static_cast<uint8_t>(c.g * textColor_.g / 255),
         static_cast<uint8_t>(c.b * textColor_.b / 255), static_cast<uint8_t>(c.a * textColor_.a / 255)};
    if (c.a == 0) return;
    const AffineTransform& m = state.nodeToWorld;
    if (atlasDrawn_) {
        const float k = csf(), aw = static_cast<float>(texture_->getPixelsWide()),
                    ah = static_cast<float>(texture_->getPixelsHigh());
        // Glyphs are placed down from this edge, each by its own height, to match their shared top
        // row in the atlas.
        const float top = textOrigin_.y + textSize_.height;
        for (const Placed& p : placed_) {
            const Glyph& g = glyphs_[p.code];
            const float gx0 = textOrigin_.x + static_cast<float>(p.x) / k, gx1 = gx0 + static_cast<float>(g.width) / k;
            const float gy0 = top - static_cast<float>(g.height) / k;
            const float u0 = static_cast<float>(g.atlasX) / aw, u1 = static_cast<float>(g.atlasX + g.width) / aw;
            const float v1 = static_cast<float>(g.height) / ah;
            // Corners go lower left, lower right, upper left, upper right. Texture v runs down
            // from 0 at the top, so the lower corners take v1, the glyph's own height and not the
            // atlas's.
            Vertex q[4] = {{m.apply(Vec2(gx0, gy0)), c, {u0, v1}},
                           {m.apply(Vec2(gx1, gy0)), c, {u1, v1}},
                           {m.apply(Vec2(gx0, top)), c, {u0, 0}},
                           {m.apply(Vec2(gx1, top)), c, {u1, 0}}};
            renderer.drawQuad(texture_.get(), BlendMode::Normal, q);
        }
        return;
    }
    float x0 = textOrigin_.x, y0 = textOrigin_.y, x1 = x0 + textSize_.width, y1 = y0 + textSize_.height;
    Vertex q[4] = {{m.apply(Vec2(x0, y0)), c, {0, 1}},
                   {m.apply(Vec2(x1, y0)), c, {1, 1}},
                   {m.apply(Vec2(x0, y1)), c, {0, 0}},
                   {m.apply(Vec2(x1, y1)), c, {1, 0}}};
    renderer.drawQuad(texture_.get(), BlendMode::Normal, q);
}

}  // namespace engine
