#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// A nine-slice sprite: an image cut by its stretchable centre rectangle into corners, edges and
// centre. A content size stretches only the centre (edges along one axis); corners keep their
// size unless the content is smaller than two corners, then they shrink to fit. Tinted and faded
// like Sprite; anchor (0.5, 0.5). Drawn as up to nine quads of one texture.
class Scale9Sprite : public Node {
public:
    // capInsets: the stretchable centre in points of the image, x from its left edge and y from
    // its top edge, as image editors count. An empty rectangle takes the middle third.
    static RefPtr<Scale9Sprite> create(const std::string& file, const Rect& capInsets);
    static RefPtr<Scale9Sprite> createWithTexture(const RefPtr<Texture>& texture, const Rect& capInsets);

    Scale9Sprite();
    using Node::init;
    bool init(const std::string& file, const Rect& capInsets);
    bool initWithTexture(Texture* texture, const Rect& capInsets);

    void setContentSize(const Size& size) override;
    // setContentSize, taking the columns another nine-slice of the same image and insets laid out
    // for this width rather than laying them out again (a wire's bars take their neighbours' sizes
    // when its first point goes).
    void setContentSizeLike(const Size& size, const Scale9Sprite& other);
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return insets_; }
    // The image's own size in points.
    Size getOriginalSize() const { return original_; }
    Texture* getTexture() const { return texture_.get(); }
    void setBlendMode(BlendMode m) {
        blend_ = m;
        layout();
    }
    BlendMode getBlendMode() const { return blend_; }

    // One piece: where it goes in the node (points, y up) and what it shows of the image
    // (points, y down from the image's top).
    struct Slice {
        Rect dest;
        Rect source;
        bool operator==(const Slice&) const = default;
    };
    // The pieces for the current content size; empty pieces are left out.
    const std::vector<Slice>& getSlices() const;

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    // Laid out when next drawn or asked for: a wire's bars change size every frame of a pulse,
    // and those off screen are never drawn.
    void layout() {
        dirty_ = true;
        bandsStale_ = true;
    }
    void layOutNow() const;
    // One band along an axis (x: left to right; y: top to bottom, placed from the top): where it
    // goes in the node and what it shows of the image, as cut and as drawn blended (cut to the
    // ink). A slice is a column band times a row band, so each axis is laid out apart, and only
    // again when the content's length along it changes (a pulse changes only the height).
    struct Band {
        float dest0, destSize, source0, sourceSize;
        bool cut;  // dest and source are not empty
        float inkDest0, inkDestSize, inkSource0, inkSourceSize;
        bool inked;  // something is left once cut to the ink
    };
    void layOutAxis(bool vertical, float length, Band out[3]) const;
    // A band as drawn: cut to the ink or not.
    struct Drawn {
        float dest0, destSize, source0, sourceSize;
    };
    static Drawn drawnOf(const Band& b, bool ink);
    // Rows of an image uniform along both axes, each as one slice across the columns, joined top
    // to bottom; `ok` false where the general merge could differ.
    struct JoinedRows {
        size_t kept = 0, count = 0;
        bool ok = false;
        Drawn out[3];
        // Texture coordinates of each row, for the scale factor and texture height they hold.
        float vFor[2] = {0, 0};
        bool vSet = false;
        float v0[3], v1[3];
        void setV(float k, float th);
    };
    static JoinedRows joinRows(const Band (&bands)[3], bool trim);
    // The columns as one slice: where the rows of an image uniform along both axes go.
    struct Span {
        size_t kept = 0;
        float x = 0, w = 0, sx = 0, sw = 0;
        float uFor[2] = {0, 0};  // the scale factor and texture width of u0 and u1
        bool uSet = false;
        float u0 = 0, u1 = 0;
        void setU(float k, float tw);
    };
    static Span spanOf(const Band (&bands)[3], bool trim);
    // joined_ for a height (in a memo the next nine-slice may take over), and rows_ unless another
    // nine-slice laid the same rows out just before.
    void layOutRows(float height) const;
    // rows_, laid out now if layOutRows left them.
    const Band* rowBands() const;
    // The drawn pieces from the bands: blended, cut to the image's inked part, and neighbouring
    // slices of an image that does not change along an axis drawn as one.
    void mergeSlices() const;
    // The same for an image uniform along both axes, one row at a time; false where a merge
    // across rows could differ from the general one (bands of equal place, NaN sizes).
    bool mergeUniformSlices(bool trim) const;
    // A drawn slice with its texture coordinates (v0 at the top).
    struct Piece {
        Rect dest;
        float u0, v0, u1, v1;
    };
    void setPiece(size_t n, const Rect& dest, const Rect& source) const;

    RefPtr<Texture> texture_;
    Rect insets_;
    Size original_;
    BlendMode blend_ = BlendMode::Normal;
    // Rows (columns) of the whole image, and of the image inside its clear margins, are one colour.
    bool uniformX_ = false, uniformY_ = false, inkUniformX_ = false, inkUniformY_ = false;
    // The image inside its fully transparent outer rows and columns (points, y down), which
    // blended drawing leaves out: they draw nothing.
    Rect inked_;
    // Nine-slices of equal image size, insets and ink share this number (the row memo's key).
    int shape_ = -1;
    void numberShape();
    // Laid out into fixed arrays (at most nine pieces); the list getSlices() hands out is
    // made from them when asked for.
    mutable bool dirty_ = true, bandsStale_ = true, slicesListed_ = false;
    mutable Band columns_[3], rows_[3];
    mutable float columnsFor_ = 0, rowsFor_ = 0;  // the width and height they were laid out for
    mutable JoinedRows* joined_ = nullptr;        // in the row memo, for the blend mode; valid within a layout
    mutable bool rowsKept_ = false;
    mutable Span spans_[2];
    mutable std::array<Piece, 9> pieces_;  // as drawn: merged where the image allows
    mutable size_t pieceCount_ = 0;
    mutable std::vector<Slice> slices_;
};

}  // namespace engine
