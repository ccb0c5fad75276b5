/*
 * Gathers a frame's triangles into shared vertex and index arrays, cut into batches of one texture
 * and blend mode, and hands them to a render target in the order drawn. A batch stores only where
 * its vertices and indices start; it ends where the next one starts, or at the end of the arrays.
 * Its indices count from its own first vertex. beginFrame() empties everything, the append and
 * draw methods fill it, and paintsEveryPixel(), frameDigest() and flush() read the result without
 * changing the geometry.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/render/Texture.h"

namespace engine {

void Renderer::beginFrame() {
    // Room for a busy frame from the start: a wire longer than any before must not be the frame
    // that grows the arrays.
    if (vertices_.capacity() < kReservedVertices) {
        vertices_.reserve(kReservedVertices);
        // Six indices for every four vertices, as quads need.
        indices_.reserve(kReservedVertices / 4 * 6);
        batches_.reserve(64);
        keepAlive_.reserve(64);
    }
    // Cleared here and not in flush(), so the frame can still be read after it was drawn.
    batches_.clear();
    vertices_.clear();
    indices_.clear();
    keepAlive_.clear();
}

namespace {
// Tests the box around the points, not the shape itself, so a slanted shape may pass though it
// lies outside. Touching edges count as meeting: points from x = -10 to 0 meet a cull area that
// begins at 0. No points meet nothing.
template <class Point>
bool boundsMeet(const Rect& cull, const Point* p, int count, Vec2 (*at)(const Point&)) {
    if (count <= 0) return false;
    const Vec2 first = at(p[0]);
    float x0 = first.x, x1 = x0, y0 = first.y, y1 = y0;
    auto take = [&](const Vec2 q) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    };
    if (count == 4) {  // a quad: most callers
        take(at(p[1]));
        take(at(p[2]));
        take(at(p[3]));
    } else {
        for (int i = 1; i < count; ++i) take(at(p[i]));
    }
    return x1 >= cull.getMinX() && x0 <= cull.getMaxX() && y1 >= cull.getMinY() && y0 <= cull.getMaxY();
}
}  // namespace

// Positions are compared with cull_ as they stand, without projection_, so they must be in cull_'s
// own space.
bool Renderer::mayShow(const Vertex* v, int count) const {
    return boundsMeet<Vertex>(cull_, v, count, [](const Vertex& x) { return x.pos; });
}

bool Renderer::mayShow(const Vec2* p, int count) const {
    return boundsMeet<Vec2>(cull_, p, count, [](const Vec2& x) { return x; });
}

// Must run before the batch's geometry is appended, because the current array sizes become its
// start.
void Renderer::startBatch(Texture* texture, BlendMode mode) {
    batches_.push_back({texture, mode, vertices_.size(), indices_.size()});
    if (texture) keepAlive_.emplace_back(texture);
}

// Writes the indices and returns room for four vertices a quad, which the caller has to fill with
// positions already in target pixels, as nothing projects them later. Fill it before appending
// again: growing may move the array. Null when there is nothing to add.
Vertex* Renderer::appendQuads(Texture* texture, BlendMode mode, int quads) {
    if (quads <= 0) return nullptr;
    joinBatch(texture, mode);
    // Taken after joinBatch(), which decides the batch that is last. If that batch starts at
    // vertex 100 and 108 exist, base is 8 and the next quad's indices are 8, 9, 10, 10, 9, 11.
    const int base = static_cast<int>(vertices_.size() - batches_.back().firstVertex);
    Vertex* room = vertices_.grow(static_cast<size_t>(quads) * 4);
    int* out = indices_.grow(static_cast<size_t>(quads) * 6);
    for (int q = 0, v = base; q < quads; ++q, v += 4, out += 6) {
        out[0] = v, out[1] = v + 1, out[2] = v + 2;
        out[3] = v + 2, out[4] = v + 1, out[5] = v + 3;
    }
    return room;
}

// Like appendQuads(), for any triangles. The caller's indices count from its own first vertex,
// must stay below count, and are moved up by base here.
Vertex* Renderer::appendVertices(Texture* texture, BlendMode mode, int count, const int* indices, int indexCount) {
    if (count <= 0 || indexCount <= 0) return nullptr;
    joinBatch(texture, mode);
    const int base = static_cast<int>(vertices_.size() - batches_.back().firstVertex);
    Vertex* room = vertices_.grow(static_cast<size_t>(count));
    int* out = indices_.grow(static_cast<size_t>(indexCount));
    for (int i = 0; i < indexCount; ++i) out[i] = base + indices[i];
    return room;
}

// Takes geometry back from the end of the last batch. Both counts must belong together (4 and 6
// for a quad) and stay within that batch, or the starts stored in the batches no longer fit the
// arrays. A negative count is taken as zero.
void Renderer::dropLast(int vertexCount, int indexCount) {
    if (vertexCount <= 0 && indexCount <= 0) return;
    vertices_.shrink(static_cast<size_t>(std::max(vertexCount, 0)));
    indices_.shrink(static_cast<size_t>(std::max(indexCount, 0)));
    // A batch left empty would reach the target as nothing.
    if (!batches_.empty() && batches_.back().firstIndex == indices_.size()) batches_.pop_back();
}

void Renderer::drawTriangles(Texture* texture, BlendMode mode, const Vertex* vertices, int count, const int* indices,
                             int indexCount) {
    Vertex* out = appendVertices(texture, mode, count, indices, indexCount);
    if (!out) return;
    for (int i = 0; i < count; ++i) {
        out[i] = vertices[i];
        out[i].pos = projection_.apply(vertices[i].pos);
    }
}

void Renderer::drawQuad(Texture* texture, BlendMode mode, const Vertex quad[4]) {
    Vertex* out = appendQuads(texture, mode, 1);
    // No null check is needed, as one quad is always given room.
    for (int i = 0; i < 4; ++i) out[i] = {projection_.apply(quad[i].pos), quad[i].color, quad[i].uv};
}

// True only when the opaque quads drawn first are shown to cover the whole target. False means not
// proven, so whatever is skipped below can only lead to a needless clear.
bool Renderer::paintsEveryPixel(float width, float height) const {
    // Columns of the screen that upright quads of full height cover; a few quads are enough to
    // know (a background's tiles), so a fixed array keeps the frame free of allocation.
    struct Span {
        float x0, x1;
    };
    std::array<Span, 8> spans{};
    size_t count = 0;
    for (size_t b = 0; b < batches_.size() && batches_[b].mode == BlendMode::Opaque; ++b) {
        const size_t vEnd = b + 1 < batches_.size() ? batches_[b + 1].firstVertex : vertices_.size();
        const size_t iEnd = b + 1 < batches_.size() ? batches_[b + 1].firstIndex : indices_.size();
        const size_t first = batches_[b].firstVertex;
        // Only batches made of quads (four corners, six indices each) are read as rectangles.
        if ((vEnd - first) % 4 != 0 || (iEnd - batches_[b].firstIndex) != (vEnd - first) / 4 * 6) break;
        // Quads beyond the eighth are left out, which can hide cover but not invent it.
        for (size_t q = first; q + 4 <= vEnd && count < spans.size(); q += 4) {
            const Vertex* v = &vertices_[q];  // bottom-left, bottom-right, top-left, top-right
            // A rotated or skewed quad fails these exact comparisons and is passed over.
            if (v[0].pos.x != v[2].pos.x || v[1].pos.x != v[3].pos.x || v[0].pos.y != v[1].pos.y ||
                v[2].pos.y != v[3].pos.y)
                continue;
            const float y0 = std::min(v[0].pos.y, v[2].pos.y), y1 = std::max(v[0].pos.y, v[2].pos.y);
            if (y0 > 0 || y1 < height) continue;
            spans[count++] = {std::min(v[0].pos.x, v[1].pos.x), std::max(v[0].pos.x, v[1].pos.x)};
        }
    }
    // At most eight: an insertion sort (std::sort's unrolled first pass over sixteen made GCC
    // warn of reads past the array, which it never makes).
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && spans[j].x0 < spans[j - 1].x0; --j) std::swap(spans[j], spans[j - 1]);
    // Sweeps from the left edge. For a width of 320, spans 0 to 160 and 160 to 320 move covered to
    // 160, then 320: true. If the second began at 161, a column would stay bare: false.
    float covered = 0;
    for (size_t i = 0; i < count && covered < width; ++i) {
        if (spans[i].x0 > covered) return false;
        covered = std::max(covered, spans[i].x1);
    }
    return covered >= width;
}

// Texture addresses go into the hash, so digests are comparable only within one run of the
// program.
uint64_t Renderer::frameDigest() const {
    // FNV-1a: tells frames apart; nothing here needs to resist a forger.
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    for (const Batch& b : batches_) {
        // The address alone would not show a texture whose generation has changed.
        const unsigned generation = b.texture ? b.texture->getGeneration() : 0;
        // Field by field, since hashing the struct whole would take in any padding bytes, whose
        // values are not fixed.
        add(&b.texture, sizeof b.texture);
        add(&generation, sizeof generation);
        add(&b.mode, sizeof b.mode);
        add(&b.firstVertex, sizeof b.firstVertex);
        add(&b.firstIndex, sizeof b.firstIndex);
    }
    add(vertices_.data(), vertices_.size() * sizeof(Vertex));
    add(indices_.data(), indices_.size() * sizeof(int));
    return h;
}

// Batches go out in the order they were made, so later ones are drawn over earlier ones. The
// arrays are passed as views, not copied.
int Renderer::flush(RenderTarget& target) {
    for (size_t b = 0; b < batches_.size(); ++b) {
        const Batch& batch = batches_[b];
        size_t vEnd = b + 1 < batches_.size() ? batches_[b + 1].firstVertex : vertices_.size();
        size_t iEnd = b + 1 < batches_.size() ? batches_[b + 1].firstIndex : indices_.size();
        target.drawBatch(batch.texture, batch.mode,
                         std::span<const Vertex>(vertices_.data() + batch.firstVertex, vEnd - batch.firstVertex),
                         std::span<const int>(indices_.data() + batch.firstIndex, iEnd - batch.firstIndex));
    }
    lastBatchCount_ = static_cast<int>(batches_.size());
    // Three indices make a triangle, so a single quad counts as 6 / 3 = 2.
    lastTriangleCount_ = static_cast<int>(indices_.size() / 3);
    return lastBatchCount_;
}

}  // namespace engine
