#include "engine/scene/Scale9Sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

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
    numberShape();
    layout();
    return true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    if (size == getContentSize()) return;
    Node::setContentSize(size);
    dirty_ = true;  // the bands along an axis whose length is unchanged stay
}

void Scale9Sprite::setContentSizeLike(const Size& size, const Scale9Sprite& other) {
    setContentSize(size);
    // The columns depend on the shape and the width alone; the spans keep what their u was for.
    if (&other == this || other.texture_ != texture_ || other.shape_ != shape_ || other.bandsStale_ ||
        !(other.columnsFor_ == size.width) || (!bandsStale_ && columnsFor_ == size.width))
        return;
    std::copy(std::begin(other.columns_), std::end(other.columns_), std::begin(columns_));
    std::copy(std::begin(other.spans_), std::end(other.spans_), std::begin(spans_));
    columnsFor_ = other.columnsFor_;
    // The rows are looked up again at the next layout; the bands were stale for the shape alone.
    bandsStale_ = false;
    dirty_ = true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    insets_ = capInsets;
    numberShape();
    layout();
}

const std::vector<Scale9Sprite::Slice>& Scale9Sprite::getSlices() const {
    if (dirty_) layOutNow();
    if (!slicesListed_) {
        slices_.clear();
        if (texture_)
            for (int j = 0; j < 3; ++j)
                for (const Band& c : columns_)
                    if (const Band& r = rowBands()[j]; c.cut && r.cut)
                        slices_.push_back({Rect(c.dest0, r.dest0, c.destSize, r.destSize),
                                           Rect(c.source0, r.source0, c.sourceSize, r.sourceSize)});
        slicesListed_ = true;
    }
    return slices_;
}

void Scale9Sprite::layOutNow() const {
    dirty_ = false;
    slicesListed_ = false;
    pieceCount_ = 0;
    if (!texture_) return;
    const Size& size = getContentSize();
    if (bandsStale_ || !(size.width == columnsFor_)) {
        layOutAxis(false, size.width, columns_);
        for (int t = 0; t < 2; ++t) spans_[t] = spanOf(columns_, t == 1);
        columnsFor_ = size.width;
    }
    // The joined rows live in a memo that the next nine-slice may take over: looked up again at
    // every layout (a hit is two compares).
    rowsFor_ = size.height;
    layOutRows(size.height);
    bandsStale_ = false;
    mergeSlices();
}

void Scale9Sprite::layOutAxis(bool vertical, float length, Band out[3]) const {
    float w = original_.width, h = original_.height;
    Rect c = insets_;
    if (c.size.width <= 0 && c.size.height <= 0) c = Rect(w / 3, h / 3, w / 3, h / 3);
    // Keep the centre inside the image whatever the caller passed.
    const float extent = vertical ? h : w;
    const float c0 = std::clamp(vertical ? c.getMinY() : c.getMinX(), 0.0f, extent);
    const float c1 = std::clamp(vertical ? c.getMaxY() : c.getMaxX(), c0, extent);
    const float source[4] = {0, c0, c1, extent};  // y from the top
    float lengths[3];
    bands(c0, extent - c1, std::max(length, 0.0f), lengths);
    const float inkFrom = vertical ? inked_.getMinY() : inked_.getMinX();
    const float inkTo = vertical ? inked_.getMaxY() : inked_.getMaxX();
    // Columns from the left; rows from the top, each placed below the one before.
    float at = vertical ? std::max(length, 0.0f) : 0;
    for (int i = 0; i < 3; ++i) {
        Band& b = out[i];
        b.destSize = lengths[i];
        if (vertical) {
            b.dest0 = at - lengths[i];
            at -= lengths[i];
        } else {
            b.dest0 = at;
            at += lengths[i];
        }
        b.source0 = source[i];
        b.sourceSize = source[i + 1] - source[i];
        b.cut = b.destSize > 0 && b.sourceSize > 0;
        // Cut the source to the inked part; the destination loses the same share.
        const float sourceEnd = b.source0 + b.sourceSize, destEnd = b.dest0 + b.destSize;
        const float s0 = std::max(b.source0, inkFrom), s1 = std::min(sourceEnd, inkTo);
        b.inked = !(s0 >= s1);
        const float k = b.destSize / b.sourceSize;
        b.inkDest0 = b.dest0;
        b.inkDestSize = b.destSize;
        if (s0 != b.source0 || s1 != sourceEnd) {
            if (vertical) {
                const float top = destEnd - (s0 - b.source0) * k;  // source y runs down
                const float bottom = b.dest0 + (sourceEnd - s1) * k;
                b.inkDest0 = bottom;
                b.inkDestSize = top - bottom;
            } else {
                const float left = b.dest0 + (s0 - b.source0) * k;
                const float right = destEnd - (sourceEnd - s1) * k;
                b.inkDest0 = left;
                b.inkDestSize = right - left;
            }
        }
        b.inkSource0 = s0;
        b.inkSourceSize = s1 - s0;
    }
}

void Scale9Sprite::setPiece(size_t n, const Rect& dest, const Rect& source) const {
    const float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    const float k = Director::getInstance()->getContentScaleFactor();
    pieces_[n] = {dest, source.getMinX() * k / tw, source.getMinY() * k / th, source.getMaxX() * k / tw,
                  source.getMaxY() * k / th};
}

namespace {
bool isNumber(float f) { return f == f; }
}  // namespace

Scale9Sprite::Drawn Scale9Sprite::drawnOf(const Band& b, bool ink) {
    return ink ? Drawn{b.inkDest0, b.inkDestSize, b.inkSource0, b.inkSourceSize}
               : Drawn{b.dest0, b.destSize, b.source0, b.sourceSize};
}

Scale9Sprite::JoinedRows Scale9Sprite::joinRows(const Band (&bands)[3], bool trim) {
    JoinedRows j;
    Drawn rows[3];
    for (const Band& b : bands)
        if (b.cut && (!trim || b.inked)) rows[j.kept++] = drawnOf(b, trim);
    for (size_t i = 0; i < j.kept; ++i) {
        if (!isNumber(rows[i].dest0) || !isNumber(rows[i].destSize)) return j;
        // A row in the place of the one before would join it across the rows.
        if (i > 0 && rows[i].dest0 == rows[i - 1].dest0 && rows[i].destSize == rows[i - 1].destSize) return j;
    }
    // Top to bottom: a row joins the first drawn one whose bottom is its top.
    for (size_t i = 0; i < j.kept; ++i) {
        const Drawn& r = rows[i];
        size_t above = 0;
        while (above < j.count && !(j.out[above].dest0 == r.dest0 + r.destSize)) ++above;
        if (above != j.count) {
            Drawn& d = j.out[above];
            d.destSize += r.destSize;
            d.dest0 = r.dest0;
            d.sourceSize = (r.source0 + r.sourceSize) - d.source0;
        } else {
            j.out[j.count++] = r;
        }
    }
    j.ok = true;
    return j;
}

void Scale9Sprite::numberShape() {
    // Bit for bit: equal numbers lay out equal rows.
    const float f[10] = {original_.width,    original_.height,    insets_.origin.x, insets_.origin.y,
                         insets_.size.width, insets_.size.height, inked_.origin.x,  inked_.origin.y,
                         inked_.size.width,  inked_.size.height};
    std::array<uint32_t, 10> key;
    std::memcpy(key.data(), f, sizeof f);
    static std::vector<std::array<uint32_t, 10>> shapes;
    auto it = std::find(shapes.begin(), shapes.end(), key);
    if (it == shapes.end()) it = shapes.insert(shapes.end(), key);
    shape_ = static_cast<int>(it - shapes.begin());
}

// layOutRows, mergeSlices and mergeUniformSlices are inlined into the layout: a wire lays out
// every drawn bar again in each frame of a pulse, and the calls cost as much as their work.
[[gnu::always_inline]] inline void Scale9Sprite::layOutRows(float height) const {
    // The rows depend on the image's size, the insets, the ink and the height alone: every bar of
    // a wire takes the same height in a frame of its pulse, so the last rows laid out serve the
    // rest.
    struct Memo {
        int shape = -1;
        uint32_t height = 0;
        JoinedRows joined[2];  // drawn as they are, cut to the ink
    };
    static Memo memo;
    uint32_t bits;
    std::memcpy(&bits, &height, sizeof bits);
    const int t = blend_ != BlendMode::Opaque ? 1 : 0;
    joined_ = &memo.joined[t];
    if (memo.shape == shape_ && memo.height == bits) {
        // The bands themselves only when asked for (rowBands).
        rowsKept_ = false;
        return;
    }
    layOutAxis(true, height, rows_);
    rowsKept_ = true;
    memo.shape = shape_;
    memo.height = bits;
    const float k = Director::getInstance()->getContentScaleFactor();
    for (int i = 0; i < 2; ++i) {
        memo.joined[i] = joinRows(rows_, i == 1);
        memo.joined[i].setV(k, static_cast<float>(texture_->getPixelsHigh()));
    }
}

void Scale9Sprite::JoinedRows::setV(float k, float th) {
    // As setPiece works them out.
    for (size_t i = 0; i < count; ++i) {
        v0[i] = out[i].source0 * k / th;
        v1[i] = (out[i].source0 + out[i].sourceSize) * k / th;
    }
    vFor[0] = k;
    vFor[1] = th;
    vSet = true;
}

void Scale9Sprite::Span::setU(float k, float tw) {
    u0 = sx * k / tw;
    u1 = (sx + sw) * k / tw;
    uFor[0] = k;
    uFor[1] = tw;
    uSet = true;
}

const Scale9Sprite::Band* Scale9Sprite::rowBands() const {
    if (!rowsKept_) {
        layOutAxis(true, rowsFor_, rows_);
        rowsKept_ = true;
    }
    return rows_;
}

Scale9Sprite::Span Scale9Sprite::spanOf(const Band (&bands)[3], bool trim) {
    Drawn cols[3];
    Span span;
    for (const Band& b : bands)
        if (b.cut && (!trim || b.inked)) cols[span.kept++] = drawnOf(b, trim);
    if (span.kept == 0) return span;
    // Each row's slices join into one across all columns.
    const Drawn& first = cols[0];
    const Drawn& last = cols[span.kept - 1];
    span.x = first.dest0;
    span.sx = first.source0;
    span.w = span.kept == 1 ? first.destSize : (last.dest0 + last.destSize) - first.dest0;
    span.sw = span.kept == 1 ? first.sourceSize : (last.source0 + last.sourceSize) - first.source0;
    return span;
}

[[gnu::always_inline]] inline bool Scale9Sprite::mergeUniformSlices(bool trim) const {
    Span& span = spans_[trim ? 1 : 0];
    JoinedRows& rows = *joined_;
    pieceCount_ = 0;
    if (span.kept == 0 || rows.kept == 0) return true;
    if (!isNumber(span.x) || !isNumber(span.w) || !rows.ok) return false;
    const float k = Director::getInstance()->getContentScaleFactor();
    const float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    if (!(span.uSet && span.uFor[0] == k && span.uFor[1] == tw)) span.setU(k, tw);
    if (!(rows.vSet && rows.vFor[0] == k && rows.vFor[1] == th)) rows.setV(k, th);
    for (size_t i = 0; i < rows.count; ++i) {
        const Drawn& r = rows.out[i];
        pieces_[i] = {Rect(span.x, r.dest0, span.w, r.destSize), span.u0, rows.v0[i], span.u1, rows.v1[i]};
    }
    pieceCount_ = rows.count;
    return true;
}

[[gnu::always_inline]] inline void Scale9Sprite::mergeSlices() const {
    // Unblended, clear pixels would show.
    const bool trim = blend_ != BlendMode::Opaque;
    const bool alongX = trim ? inkUniformX_ : uniformX_, alongY = trim ? inkUniformY_ : uniformY_;
    if (alongX && alongY && mergeUniformSlices(trim)) return;
    std::array<Slice, 9> drawn;
    size_t count = 0;
    const Band* rows = rowBands();
    for (int j = 0; j < 3; ++j) {
        const Band& row = rows[j];
        for (const Band& col : columns_) {
            if (!col.cut || !row.cut || (trim && (!col.inked || !row.inked))) continue;
            const Drawn c = drawnOf(col, trim), r = drawnOf(row, trim);
            const Slice s{Rect(c.dest0, r.dest0, c.destSize, r.destSize),
                          Rect(c.source0, r.source0, c.sourceSize, r.sourceSize)};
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
    for (size_t n = 0; n < count; ++n) setPiece(n, drawn[n].dest, drawn[n].source);
    pieceCount_ = count;
}

void Scale9Sprite::draw(Renderer& renderer, const VisitState& state) {
    if (!texture_) return;
    if (texture_->getPixelsWide() <= 0 || texture_->getPixelsHigh() <= 0) return;
    const AffineTransform& m = state.nodeToWorld;
    const Size& size = getContentSize();
    const Vec2 box[4] = {m.apply(Vec2(0, 0)), m.apply(Vec2(size.width, 0)), m.apply(Vec2(0, size.height)),
                         m.apply(Vec2(size.width, size.height))};
    if (!renderer.mayShow(box, 4)) return;
    Color4B c = vertexColor(state);
    if (c.a == 0) return;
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
