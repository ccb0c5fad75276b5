#pragma once
#include <optional>
#include <span>
#include <string>

#include "engine/base/Math.h"

namespace engine {

class Texture;

enum class BlendMode { Normal, Additive, Opaque };

// One vertex in pixels of the target, y down. Laid out as SDL_RenderGeometry takes its vertices,
// so batches go to SDL as they are.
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
    // No clear colour: the frame paints every pixel itself, so clearing first would be wasted.
    virtual void begin(std::optional<Color4B> clear) = 0;
    // Texture may be null: untextured, coloured triangles. Indices count from the batch's first
    // vertex; both spans are the renderer's and valid during the call only.
    virtual void drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                           std::span<const int> indices) = 0;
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

}  // namespace engine
