#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class Texture;

enum class BlendMode { Normal, Additive, Opaque };

// One vertex in pixels of the target, y down.
struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;
};

// Where batches of triangles go. The renderer hands each target whole batches. Every target is
// known to the base class from construction to destruction, so textures can tell all live
// targets when they die.
class RenderTarget {
public:
    virtual ~RenderTarget();
    virtual Size getPixelSize() const = 0;
    virtual void begin(Color4B clear) = 0;
    // Texture may be null: untextured, coloured triangles.
    virtual void drawBatch(Texture* texture, BlendMode mode, const std::vector<Vertex>& vertices,
                           const std::vector<int>& indices) = 0;
    virtual void end() = 0;
    // PNG of the last drawn frame; false when the target has no pixels or writing failed.
    virtual bool saveLastFrame(const std::string& path) = 0;
    virtual bool drawsPixels() const = 0;

    // Textures tell live targets when they die so GPU copies are dropped.
    static void textureDestroyed(const Texture* texture);

protected:
    RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    virtual void forgetTexture(const Texture*) {}
};

} // namespace engine
