#include "engine/scene/Scale9Sprite.h"

#include <algorithm>
#include <array>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {
// Lengths of the three bands along one axis for a target length: the caps keep theirs while
// they fit, else both shrink in proportion and the middle vanishes.
void bands(float first, float last, float target, float out[3]) {
    float caps = first + last;
    if (target >= caps) {
        out[0] = first;
        out[1] = target - caps;
        out[2] = last;
    } else {
        float k = caps > 0 ? target / caps : 0;
        out[0] = first * k;
        out[1] = 0;
        out[2] = last * k;
    }
}
}  // namespace

Scale9Sprite::Scale9Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Scale9Sprite> Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    return engine::create<Scale9Sprite>(file, capInsets);
}

RefPtr<Scale9Sprite> Scale9Sprite::createWithTexture(const RefPtr<Texture>& texture, const Rect& capInsets) {
    return createWith<Scale9Sprite>([&](Scale9Sprite& s) { return s.initWithTexture(texture, capInsets); });
}

bool Scale9Sprite::init(const std::string& file, const Rect& capInsets) {
    RefPtr<Texture> tex = TextureCache::getInstance()->addImage(file);
    return tex && initWithTexture(tex, capInsets);
}

bool Scale9Sprite::initWithTexture(Texture* texture, const Rect& capInsets) {
    if (!texture) return false;
    texture_ = texture;
    original_ = texture->getContentSize(Director::getInstance()->getContentScaleFactor());
    insets_ = capInsets;
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    // Clear outer rows and columns; a filtered texture blends its edge with them, so it keeps them.
    int top = 0, bottom = h, left = 0, right = w;
    if (!texture->isSmooth()) {
        while (top < h && texture->isClear(0, top, w, 1)) ++top;
        while (bottom > top && texture->isClear(0, bottom - 1, w, 1)) --bottom;
        while (left < w && texture->isClear(left, top, 1, bottom - top)) ++left;
        while (right > left && texture->isClear(right - 1, top, 1, bottom - top)) --right;
    }
    if (top == bottom || left == right) top = left = 0, bottom = h, right = w;  // all clear: as it is
    const float k = Director::getInstance()->getContentScaleFactor();
    inked_ = Rect(static_cast<float>(left) / k, static_cast<float>(top) / k, static_cast<float>(right - left) / k,
                  static_cast<float>(bottom - top) / k);
    uniformX_ = texture->isUniformAlongX(0, 0, w, h);
    uniformY_ = texture->isUniformAlongY(0, 0, w, h);
    inkUniformX_ = texture->isUniformAlongX(left, top, right - left, bottom - top);
    inkUniformY_ = texture->isUniformAlongY(left, top, right - left, bottom - top);
    Node::setContentSize(original_);
    layout();
    return true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    if (size == getContentSize()) return;
    Node::setContentSize(size);
    layout();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    insets_ = capInsets;
    layout();
}

const std::vector<Scale9Sprite::Slice>& Scale9Sprite::getSlices() const {
    if (dirty_) layOutNow();
    if (!slicesListed_) {
        slices_.assign(cut_.begin(), cut_.begin() + static_cast<std::ptrdiff_t>(cutCount_));
        slicesListed_ = true;
    }
    return slices_;
}

void Scale9Sprite::layOutNow() const {
    dirty_ = false;
    slicesListed_ = false;
    cutCount_ = pieceCount_ = 0;
    if (!texture_) return;
    float w = original_.width, h = original_.height;
    Rect c = insets_;
    if (c.size.width <= 0 && c.size.height <= 0) c = Rect(w / 3, h / 3, w / 3, h / 3);
    // Keep the centre inside the image whatever the caller passed.
    float cx0 = std::clamp(c.getMinX(), 0.0f, w), cx1 = std::clamp(c.getMaxX(), cx0, w);
    float cy0 = std::clamp(c.getMinY(), 0.0f, h), cy1 = std::clamp(c.getMaxY(), cy0, h);
    const float srcX[4] = {0, cx0, cx1, w};
    const float srcY[4] = {0, cy0, cy1, h};  // from the top

    const Size& size = getContentSize();
    float cols[3], rows[3];  // rows top to bottom
    bands(cx0, w - cx1, std::max(size.width, 0.0f), cols);
    bands(cy0, h - cy1, std::max(size.height, 0.0f), rows);
    // Row by row from the top, each from the left.
    float top = std::max(size.height, 0.0f);
    for (int j = 0; j < 3; ++j) {
        float x = 0;
        for (int i = 0; i < 3; ++i) {
            Rect src(srcX[i], srcY[j], srcX[i + 1] - srcX[i], srcY[j + 1] - srcY[j]);
            Rect dst(x, top - rows[j], cols[i], rows[j]);
            x += cols[i];
            if (dst.size.width > 0 && dst.size.height > 0 && src.size.width > 0 && src.size.height > 0)
                cut_[cutCount_++] = {dst, src};
        }
        top -= rows[j];
    }
    mergeSlices();
}

bool Scale9Sprite::trimToInk(Slice& s) const {
    // Cut the source to the inked part; the destination loses the same share.
    const float x0 = std::max(s.source.getMinX(), inked_.getMinX());
    const float x1 = std::min(s.source.getMaxX(), inked_.getMaxX());
    const float y0 = std::max(s.source.getMinY(), inked_.getMinY());
    const float y1 = std::min(s.source.getMaxY(), inked_.getMaxY());
    if (x0 >= x1 || y0 >= y1) return false;
    const float sx = s.dest.size.width / s.source.size.width, sy = s.dest.size.height / s.source.size.height;
    if (x0 != s.source.getMinX() || x1 != s.source.getMaxX()) {
        const float left = s.dest.getMinX() + (x0 - s.source.getMinX()) * sx;
        const float right = s.dest.getMaxX() - (s.source.getMaxX() - x1) * sx;
        s.dest.origin.x = left;
        s.dest.size.width = right - left;
    }
    if (y0 != s.source.getMinY() || y1 != s.source.getMaxY()) {
        const float top = s.dest.getMaxY() - (y0 - s.source.getMinY()) * sy;  // source y runs down
        const float bottom = s.dest.getMinY() + (s.source.getMaxY() - y1) * sy;
        s.dest.origin.y = bottom;
        s.dest.size.height = top - bottom;
    }
    s.source = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

void Scale9Sprite::mergeSlices() const {
    std::array<Slice, 9> drawn;
    size_t count = 0;
    // Unblended, clear pixels would show.
    const bool trim = blend_ != BlendMode::Opaque;
    const bool alongX = trim ? inkUniformX_ : uniformX_, alongY = trim ? inkUniformY_ : uniformY_;
    for (size_t n = 0; n < cutCount_; ++n) {
        Slice s = cut_[n];
        if (trim && !trimToInk(s)) continue;
        // Row by row from the left: the slice before is the left neighbour in the same row.
        Slice* left = count == 0 ? nullptr : &drawn[count - 1];
        if (alongX && left && left->dest.getMinY() == s.dest.getMinY() &&
            left->dest.size.height == s.dest.size.height) {
            left->dest.size.width = s.dest.getMaxX() - left->dest.getMinX();
            left->source.size.width = s.source.getMaxX() - left->source.getMinX();
            continue;
        }
        drawn[count++] = s;
    }
    if (alongY) {
        // Top to bottom: a slice joins the one above it in its column.
        size_t out = 0;
        for (size_t n = 0; n < count; ++n) {
            const Slice& it = drawn[n];
            size_t above = 0;
            while (above < out && !(drawn[above].dest.getMinX() == it.dest.getMinX() &&
                                    drawn[above].dest.size.width == it.dest.size.width &&
                                    drawn[above].dest.getMinY() == it.dest.getMaxY()))
                ++above;
            if (above != out) {
                Slice& a = drawn[above];
                a.dest.size.height += it.dest.size.height;
                a.dest.origin.y = it.dest.origin.y;
                a.source.size.height = it.source.getMaxY() - a.source.getMinY();
            } else {
                drawn[out++] = it;
            }
        }
        count = out;
    }
    const float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    const float k = Director::getInstance()->getContentScaleFactor();
    for (size_t n = 0; n < count; ++n) {
        const Slice& d = drawn[n];
        pieces_[n] = {d.dest, d.source.getMinX() * k / tw, d.source.getMinY() * k / th, d.source.getMaxX() * k / tw,
                      d.source.getMaxY() * k / th};
    }
    pieceCount_ = count;
}

void Scale9Sprite::draw(Renderer& renderer, const VisitState& state) {
    if (!texture_) return;
    Color4B c = vertexColor(state);
    if (c.a == 0) return;
    if (texture_->getPixelsWide() <= 0 || texture_->getPixelsHigh() <= 0) return;
    const AffineTransform& m = state.nodeToWorld;
    const Size& size = getContentSize();
    const Vertex box[4] = {{m.apply(Vec2(0, 0)), c, {}},
                           {m.apply(Vec2(size.width, 0)), c, {}},
                           {m.apply(Vec2(0, size.height)), c, {}},
                           {m.apply(Vec2(size.width, size.height)), c, {}}};
    if (!renderer.mayShow(box, 4)) return;
    if (dirty_) layOutNow();
    if (pieceCount_ == 0) return;
    const AffineTransform toPixels = renderer.getProjection() * m;
    Vertex* v = renderer.appendQuads(texture_.get(), effectiveBlend(blend_, c), static_cast<int>(pieceCount_));
    for (size_t n = 0; n < pieceCount_; ++n) {
        const Piece& p = pieces_[n];
        v[0] = {toPixels.apply(Vec2(p.dest.getMinX(), p.dest.getMinY())), c, {p.u0, p.v1}};
        v[1] = {toPixels.apply(Vec2(p.dest.getMaxX(), p.dest.getMinY())), c, {p.u1, p.v1}};
        v[2] = {toPixels.apply(Vec2(p.dest.getMinX(), p.dest.getMaxY())), c, {p.u0, p.v0}};
        v[3] = {toPixels.apply(Vec2(p.dest.getMaxX(), p.dest.getMaxY())), c, {p.u1, p.v0}};
        v += 4;
    }
}

}  // namespace engine
