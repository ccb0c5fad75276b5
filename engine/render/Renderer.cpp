#include "engine/render/Renderer.h"

#include "engine/render/Texture.h"

namespace engine {

void Renderer::beginFrame() {
    batches_.clear();
    vertices_.clear();
    indices_.clear();
    keepAlive_.clear();
}

void Renderer::drawTriangles(Texture* texture, BlendMode mode, const Vertex* vertices, int count,
                             const int* indices, int indexCount) {
    if (count <= 0 || indexCount <= 0) return;
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().mode != mode) {
        batches_.push_back({texture, mode, vertices_.size(), indices_.size()});
        if (texture) keepAlive_.emplace_back(texture);
    }
    int base = static_cast<int>(vertices_.size() - batches_.back().firstVertex);
    for (int i = 0; i < count; ++i) {
        Vertex v = vertices[i];
        v.pos = projection_.apply(v.pos);
        vertices_.push_back(v);
    }
    for (int i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
}

void Renderer::drawQuad(Texture* texture, BlendMode mode, const Vertex quad[4]) {
    static const int idx[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(texture, mode, quad, 4, idx, 6);
}

int Renderer::flush(RenderTarget& target) {
    for (size_t b = 0; b < batches_.size(); ++b) {
        const Batch& batch = batches_[b];
        size_t vEnd = b + 1 < batches_.size() ? batches_[b + 1].firstVertex : vertices_.size();
        size_t iEnd = b + 1 < batches_.size() ? batches_[b + 1].firstIndex : indices_.size();
        batchVertices_.assign(vertices_.begin() + batch.firstVertex, vertices_.begin() + vEnd);
        batchIndices_.assign(indices_.begin() + batch.firstIndex, indices_.begin() + iEnd);
        target.drawBatch(batch.texture, batch.mode, batchVertices_, batchIndices_);
    }
    lastBatchCount_ = static_cast<int>(batches_.size());
    return lastBatchCount_;
}

} // namespace engine
