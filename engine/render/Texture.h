#pragma once
#include <future>
#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

struct SDL_Surface;

namespace engine {

// An image in memory (RGBA, straight alpha). Render targets make their own GPU copy on demand,
// so a texture can be created and measured without any display.
class Texture : public Ref {
public:
    // Reads a PNG (or any format SDL_image reads) at a path as it stands: finding a file by name
    // through the search paths is the texture cache's. Empty handle and a log line when unreadable.
    static RefPtr<Texture> createWithImageFile(const std::string& path);
    // A PNG whose size is read from its header now and whose pixels are decoded when first
    // asked for (or by decode()); any other file, or a header that cannot be read, loads at once.
    static RefPtr<Texture> createWithImageFileDeferred(const std::string& path);
    // Takes ownership of the surface (converted to RGBA).
    static RefPtr<Texture> createWithSurface(SDL_Surface* surface);
    // A w x h texture of one colour (blank 1x1 white serves untextured drawing in tests).
    static RefPtr<Texture> createSolid(int w, int h, Color4B color);
    ~Texture() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in design points at contentScale pixels a point (the director's content scale factor).
    Size getContentSize(float contentScale) const { return {width_ / contentScale, height_ / contentScale}; }
    SDL_Surface* getSurface() const {
        if (deferred_) decode();
        return surface_;
    }
    bool isDecoded() const { return !deferred_; }
    // Decodes a deferred texture now; false when its file could not be read.
    bool decode() const;
    // Starts decoding a deferred texture's file on a worker thread; the first decode() (or
    // getSurface()) takes the pixels from it, waiting if it is not done, and decodes on the
    // calling thread if the worker could not.
    void decodeInBackground();
    // Bumps whenever the pixels change, so targets refresh their copy.
    unsigned getVersion() const { return version_; }
    void replaceSurface(SDL_Surface* surface);
    // Counts replaced pixels: a frame drawing this texture at another generation has changed.
    unsigned getGeneration() const { return generation_; }
    const std::string& getPath() const { return path_; }
    // Sampled with linear filtering where the target can (pictures drawn at other sizes).
    void setSmooth(bool on) { smooth_ = on; }
    bool isSmooth() const { return smooth_; }
    // Whether every pixel of the rectangle (pixels, y down) is fully opaque.
    bool isOpaque(int x, int y, int w, int h) const;
    // Whether every pixel of the rectangle is fully transparent.
    bool isClear(int x, int y, int w, int h) const;
    // Whether every row of the rectangle is one colour, so it can be stretched along x freely.
    bool isUniformAlongX(int x, int y, int w, int h) const;
    // Whether every column of the rectangle is one colour.
    bool isUniformAlongY(int x, int y, int w, int h) const;

    Texture() = default;

private:
    unsigned generation_ = 0;
    // Decoding a deferred texture fills in what it was created without.
    mutable SDL_Surface* surface_ = nullptr;
    mutable bool deferred_ = false;
    mutable std::future<SDL_Surface*> ahead_;
    int width_ = 0, height_ = 0;
    unsigned version_ = 0;
    bool smooth_ = false;
    std::string path_;
};

}  // namespace engine
