#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

namespace engine {

// Collects the triangles of one frame, in drawing order, and merges neighbours that share a
// texture and blend mode into one batch for the target. Its arrays are kept from frame to frame,
// so a steady frame allocates nothing.
class Renderer {
public:
    // Design points (y up) to target pixels (y down).
    void setProjection(const AffineTransform& designToPixels) { projection_ = designToPixels; }
    const AffineTransform& getProjection() const { return projection_; }
    // What is on screen, in world design points; drawing wholly outside it may be skipped.
    void setCullRect(const Rect& world) { cull_ = world; }
    const Rect& getCullRect() const { return cull_; }
    // Whether a shape with these corners (world design points) may show on screen.
    bool mayShow(const Vertex* corners, int count) const;
    bool mayShow(const Vec2* corners, int count) const;

    void beginFrame();
    // Positions in world design points; uv in 0..1 of the texture.
    void drawTriangles(Texture* texture, BlendMode mode, const Vertex* vertices, int count, const int* indices,
                       int indexCount);
    // Corners in order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(Texture* texture, BlendMode mode, const Vertex quad[4]);
    // Room for `count` vertices at the end of the current batch, for the caller to write in
    // target pixels (the projection applied); the indices count from the first of them.
    Vertex* appendVertices(Texture* texture, BlendMode mode, int count, const int* indices, int indexCount);
    // Room for `quads` quads (corners bottom-left, bottom-right, top-left, top-right each), in
    // target pixels, indexed as two triangles each.
    Vertex* appendQuads(Texture* texture, BlendMode mode, int quads);
    // Gives back the last vertices and indices asked for that the caller did not fill (culled).
    void dropLast(int vertexCount, int indexCount);
    // Whether the frame's first, unblended quads cover a target of that many pixels: then
    // nothing of an earlier frame or a clear can show.
    bool paintsEveryPixel(float width, float height) const;
    // A digest of the frame as queued (batches, their textures and generations, every vertex
    // and index): equal digests draw equal pixels.
    uint64_t frameDigest() const;
    // Hands the batches to the target; returns how many there were.
    int flush(RenderTarget& target);
    int getBatchCount() const { return lastBatchCount_; }
    // Triangles handed over by the last flush.
    int getTriangleCount() const { return lastTriangleCount_; }

private:
    // A growable array that hands out room without value-initialising it: every vertex and
    // index handed out is written by its caller, so clearing it first would be wasted.
    template <class T>
    class Room {
    public:
        size_t size() const { return size_; }
        size_t capacity() const { return capacity_; }
        T* data() { return data_.get(); }
        const T* data() const { return data_.get(); }
        const T& operator[](size_t i) const { return data_[i]; }
        void reserve(size_t n) {
            if (n <= capacity_) return;
            std::unique_ptr<T[]> more(new T[n]);  // default-initialised: ints left as they are
            std::copy(data_.get(), data_.get() + size_, more.get());
            data_ = std::move(more);
            capacity_ = n;
        }
        T* grow(size_t n) {
            if (size_ + n > capacity_) reserve(std::max(capacity_ * 2, size_ + n));
            T* room = data_.get() + size_;
            size_ += n;
            return room;
        }
        void shrink(size_t n) { size_ -= std::min(n, size_); }
        void clear() { size_ = 0; }

    private:
        std::unique_ptr<T[]> data_;
        size_t size_ = 0, capacity_ = 0;
    };
    // Most quads join the batch before them: that test is inline.
    void joinBatch(Texture* texture, BlendMode mode) {
        if (batches_.empty() || batches_.back().texture != texture || batches_.back().mode != mode)
            startBatch(texture, mode);
    }
    void startBatch(Texture* texture, BlendMode mode);
    static constexpr size_t kReservedVertices = 8192;
    struct Batch {
        Texture* texture = nullptr;
        BlendMode mode = BlendMode::Normal;
        size_t firstVertex = 0, firstIndex = 0;
    };
    AffineTransform projection_;
    Rect cull_{-std::numeric_limits<float>::max() / 2, -std::numeric_limits<float>::max() / 2,
               std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    std::vector<Batch> batches_;
    Room<Vertex> vertices_;
    Room<int> indices_;
    std::vector<RefPtr<Texture>> keepAlive_;
    int lastBatchCount_ = 0;
    int lastTriangleCount_ = 0;
};

}  // namespace engine
