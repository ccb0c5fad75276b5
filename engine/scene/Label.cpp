#include "engine/scene/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FontCache.h"

namespace engine {
namespace {
float csf() { return Director::getInstance()->getContentScaleFactor(); }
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
        return l.initWithTTF(text, config, {maxLineWidth, 0}, h, TextVAlignment::Top);
    });
}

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
    TTF_Font* f = FontCache::getInstance()->getFont(config.fontFilePath, pixelSizeFor(config.fontSize));
    if (!f) return false;
    font_ = f;
    fontGeneration_ = FontCache::getInstance()->getGeneration();
    fontPixels_ = pixelSizeFor(config.fontSize);
    text_ = text;
    config_ = config;
    dimensions_ = dimensions;
    hAlign_ = h;
    vAlign_ = v;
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
    render();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    render();
}

bool Label::render() {
    hasText_ = false;
    inkKnown_ = false;
    textSize_ = {};
    TTF_Font* font = text_.empty() ? nullptr : this->font();
    if (font) {
        // Rendered white: the colours are applied per vertex when drawn.
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = nullptr;
        float k = csf();
        bool wraps = dimensions_.width > 0 || text_.find('\n') != std::string::npos;
        if (wraps) {
            TTF_SetFontWrappedAlign(font, hAlign_ == TextHAlignment::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                          : hAlign_ == TextHAlignment::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                             : TTF_WRAPPED_ALIGN_LEFT);
            Uint32 wrap = dimensions_.width > 0 ? static_cast<Uint32>(std::lround(dimensions_.width * k)) : 0;
            s = TTF_RenderUTF8_Blended_Wrapped(font, text_.c_str(), white, wrap);
        } else {
            s = TTF_RenderUTF8_Blended(font, text_.c_str(), white);
        }
        if (!s) {
            log("Label: cannot render text in \"%s\": %s", config_.fontFilePath.c_str(), TTF_GetError());
        } else {
            textSize_ = {s->w / k, s->h / k};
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

Rect Label::getInkRect() const {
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
    c = {static_cast<uint8_t>(c.r * textColor_.r / 255), static_cast<uint8_t>(c.g * textColor_.g / 255),
         static_cast<uint8_t>(c.b * textColor_.b / 255), static_cast<uint8_t>(c.a * textColor_.a / 255)};
    if (c.a == 0) return;
    const AffineTransform& m = state.nodeToWorld;
    float x0 = textOrigin_.x, y0 = textOrigin_.y, x1 = x0 + textSize_.width, y1 = y0 + textSize_.height;
    Vertex q[4] = {{m.apply(Vec2(x0, y0)), c, {0, 1}},
                   {m.apply(Vec2(x1, y0)), c, {1, 1}},
                   {m.apply(Vec2(x0, y1)), c, {0, 0}},
                   {m.apply(Vec2(x1, y1)), c, {1, 0}}};
    renderer.drawQuad(texture_.get(), BlendMode::Normal, q);
}

}  // namespace engine
