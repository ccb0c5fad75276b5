#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class Texture;

enum class BlendMode { Normal, Additive, Opaque };

// One vertex in pixels of the target, y down.
struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;
};

// Where batches of triangles go. The renderer hands each target whole batches.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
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
    void unregister();
};

// Draws nothing; counts what it is given (logic tests, benchmarks, headless frames not captured).
class NullTarget : public RenderTarget {
public:
    explicit NullTarget(Size pixels) : size_(pixels) {}
    ~NullTarget() override { unregister(); }
    Size getPixelSize() const override { return size_; }
    void begin(Color4B) override { batches_ = 0; }
    void drawBatch(Texture*, BlendMode, const std::vector<Vertex>&, const std::vector<int>&) override {
        ++batches_;
    }
    void end() override {}
    bool saveLastFrame(const std::string&) override { return false; }
    bool drawsPixels() const override { return false; }
    int getBatches() const { return batches_; }

private:
    Size size_;
    int batches_ = 0;
};

// An SDL renderer: a window's (vsync) or a software one on a surface (exact pixels, no display).
class SdlTarget : public RenderTarget {
public:
    static SdlTarget* createOffscreen(int w, int h);
    static SdlTarget* createForWindow(SDL_Window* window, bool vsync);
    ~SdlTarget() override;

    Size getPixelSize() const override;
    void begin(Color4B clear) override;
    void drawBatch(Texture* texture, BlendMode mode, const std::vector<Vertex>& vertices,
                   const std::vector<int>& indices) override;
    void end() override;
    bool saveLastFrame(const std::string& path) override;
    bool drawsPixels() const override { return true; }
    // The last frame as an RGBA surface owned by the caller (tests look at pixels).
    SDL_Surface* readPixels();
    SDL_Renderer* getSdlRenderer() const { return renderer_; }

private:
    SdlTarget() = default;
    void forgetTexture(const Texture* t) override;
    struct Impl;
    Impl* impl_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen only
    SDL_Window* window_ = nullptr;    // window only
};

} // namespace engine
