#include "engine/platform/desktop/WindowFit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/View.h"

namespace engine::desktop {

WindowFit WindowFit::compute(Size frame, Size window) {
    WindowFit f;
    f.frame = frame;
    f.window = window;
    if (frame.width <= 0 || frame.height <= 0 || window.width <= 0 || window.height <= 0) return f;
    f.scale = std::min(window.width / frame.width, window.height / frame.height);
    // Whole pixels, so the clip and the bars meet the picture without a seam.
    f.offset = {std::floor((window.width - frame.width * f.scale) / 2),
                std::floor((window.height - frame.height * f.scale) / 2)};
    return f;
}

Rect WindowFit::picture() const {
    return {offset, Size(std::round(frame.width * scale), std::round(frame.height * scale))};
}

Vec2 windowToDesign(const WindowFit& fit, Vec2 windowPixel) {
    Vec2 p = fit.windowToFrame(windowPixel);
    View* view = Director::getInstance()->getView();
    return view ? view->pixelsToDesign(p) : p;
}

FittedTarget::FittedTarget(SdlTarget& inner, Size frame, Color4B bars) : inner_(inner), bars_(bars) {
    fit_ = WindowFit::compute(frame, inner_.getPixelSize());
}

// The inner target may be gone already; the clip is set afresh at every frame's start.
FittedTarget::~FittedTarget() = default;

const WindowFit& FittedTarget::refit() {
    Size now = inner_.getPixelSize();
    if (now.width != fit_.window.width || now.height != fit_.window.height) fit_ = WindowFit::compute(fit_.frame, now);
    return fit_;
}

void FittedTarget::begin(std::optional<Color4B> clear) {
    refit();
    SDL_Renderer* r = inner_.getSdlRenderer();
    // The whole window gets the bars' colour and the picture the director's clear colour, as it
    // would fill a phone's screen; a picture that paints every pixel itself needs no clear.
    // Clears ignore the clip and cost far less than a fill, so the larger part is cleared and
    // only the smaller one filled.
    SDL_RenderSetClipRect(r, nullptr);
    const Rect p = fit_.picture();
    const int w = static_cast<int>(fit_.window.width), h = static_cast<int>(fit_.window.height);
    const SDL_Rect clip{static_cast<int>(p.origin.x), static_cast<int>(p.origin.y), static_cast<int>(p.size.width),
                        static_cast<int>(p.size.height)};
    const bool bars = clip.x > 0 || clip.y > 0 || clip.w < w || clip.h < h;
    if (!bars) {
        inner_.begin(clear);
    } else if (!clear) {
        inner_.begin(bars_);
    } else {
        const double picture = static_cast<double>(clip.w) * clip.h;
        const bool pictureLarger = picture >= static_cast<double>(w) * h - picture;
        inner_.begin(pictureLarger ? *clear : bars_);
        const Color4B fill = pictureLarger ? bars_ : *clear;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, fill.r, fill.g, fill.b, fill.a);
        if (pictureLarger) {
            const SDL_Rect around[4] = {{0, 0, w, clip.y},
                                        {0, clip.y + clip.h, w, h - clip.y - clip.h},
                                        {0, clip.y, clip.x, clip.h},
                                        {clip.x + clip.w, clip.y, w - clip.x - clip.w, clip.h}};
            for (const SDL_Rect& bar : around)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(r, &bar);
        } else {
            SDL_RenderFillRect(r, &clip);
        }
    }
    SDL_RenderSetClipRect(r, &clip);
}

void FittedTarget::drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                             std::span<const int> indices) {
    scratch_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        scratch_[i] = vertices[i];
        scratch_[i].pos = fit_.frameToWindow(vertices[i].pos);
    }
    inner_.drawBatch(texture, mode, scratch_, indices);
}

}  // namespace engine::desktop
