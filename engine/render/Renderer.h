#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

namespace engine {

// Collects the triangles of one frame, in drawing order, and merges neighbours that share a
// texture and blend mode into one batch for the target.
class Renderer {
public:
    // Design points (y up) to target pixels (y down).
    void setProjection(const AffineTransform& designToPixels) { projection_ = designToPixels; }
    const AffineTransform& getProjection() const { return projection_; }

    void beginFrame();
    // Positions in world design points; uv in 0..1 of the texture.
    void drawTriangles(Texture* texture, BlendMode mode, const Vertex* vertices, int count,
                       const int* indices, int indexCount);
    // Corners in order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(Texture* texture, BlendMode mode, const Vertex quad[4]);
    // Hands the batches to the target; returns how many there were.
    int flush(RenderTarget& target);
    int getBatchCount() const { return lastBatchCount_; }

private:
    struct Batch {
        Texture* texture = nullptr;
        BlendMode mode = BlendMode::Normal;
        size_t firstVertex = 0, firstIndex = 0;
    };
    AffineTransform projection_;
    std::vector<Batch> batches_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<RefPtr<Texture>> keepAlive_;
    std::vector<Vertex> batchVertices_;
    std::vector<int> batchIndices_;
    int lastBatchCount_ = 0;
};

} // namespace engine
