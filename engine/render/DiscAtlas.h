#pragma once
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// White antialiased discs of every radius from half a pixel to 40 pixels in half-pixel steps,
// drawn once into one texture for the whole process. A dot is one quad cut from the disc nearest
// its size in target pixels, so it is drawn within a quarter of a pixel of its own size, one
// texel a pixel, with the rim of a disc drawn at that size; dots of every size and colour share
// the texture and so one batch.
class DiscAtlas {
public:
    struct Cell {
        Vec2 uvMin, uvMax;    // the disc's square, margin included
        float halfPerRadius;  // half the square's side, in units of the disc's radius
    };
    static const DiscAtlas& get();
    Texture* getTexture() const { return texture_.get(); }
    // The disc for a dot of this radius in target pixels.
    const Cell& cellFor(float pixelRadius) const;
    // A texel inside the largest disc: solid white, for untextured shapes in the same batch.
    Vec2 getSolidUv() const { return solid_; }

    static constexpr int kDiscs = 80;  // radius i + 1 half-pixels

private:
    DiscAtlas();
    RefPtr<Texture> texture_;
    Cell cells_[kDiscs];
    Vec2 solid_;
};

}  // namespace engine
