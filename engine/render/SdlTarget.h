#pragma once
#include <memory>

#include "engine/render/RenderTarget.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

// An SDL renderer: a window's (vsync) or a software one on a surface (exact pixels, no display).
class SdlTarget : public RenderTarget {
public:
    // Null, with a log line, when SDL cannot make the surface or renderer.
    static std::unique_ptr<SdlTarget> createOffscreen(int w, int h);
    static std::unique_ptr<SdlTarget> createForWindow(SDL_Window* window, bool vsync);
    ~SdlTarget() override;

    Size getPixelSize() const override;
    void begin(std::optional<Color4B> clear) override;
    void drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                   std::span<const int> indices) override;
    void end() override;
    bool saveLastFrame(const std::string& path) override;
    bool drawsPixels() const override { return true; }
    // The last frame as an RGBA surface owned by the caller (tests look at pixels).
    SDL_Surface* readPixels();
    SDL_Renderer* getSdlRenderer() const { return renderer_; }

private:
    SdlTarget();
    void forgetTexture(const Texture* t) override;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen only
    SDL_Window* window_ = nullptr;    // window only
    bool software_ = false;           // SDL's software renderer: turned quads are copied
};

}  // namespace engine
