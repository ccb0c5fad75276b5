#pragma once
#include <limits>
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

    void beginFrame();
    // Positions in world design points; uv in 0..1 of the texture.
    void drawTriangles(Texture* texture, BlendMode mode, const Vertex* vertices, int count, const int* indices,
                       int indexCount);
    // Corners in order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(Texture* texture, BlendMode mode, const Vertex quad[4]);
    // Room for `count` vertices at the end of the current batch, for the caller to write in
    // target pixels (the projection applied); the indices count from the first of them.
    Vertex* appendVertices(Texture* texture, BlendMode mode, int count, const int* indices, int indexCount);
    // Gives back the last vertices and indices asked for that the caller did not fill (culled).
    void dropLast(int vertexCount, int indexCount);
    // Whether the frame's first, unblended quads cover a target of that many pixels: then
    // nothing of an earlier frame or a clear can show.
    bool paintsEveryPixel(float width, float height) const;
    // Hands the batches to the target; returns how many there were.
    int flush(RenderTarget& target);
    int getBatchCount() const { return lastBatchCount_; }
    // Triangles handed over by the last flush.
    int getTriangleCount() const { return lastTriangleCount_; }

private:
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
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<RefPtr<Texture>> keepAlive_;
    int lastBatchCount_ = 0;
    int lastTriangleCount_ = 0;
};

}  // namespace engine
