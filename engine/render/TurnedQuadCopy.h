#pragma once
#include <span>
#include <vector>

#include "engine/render/RenderTarget.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// SDL's software renderer copies two triangles that form an upright rectangle as a plain
// rectangle, which loses a texture mapping turned by 90 degrees (rotated sheet frames), and its
// triangle filler is not texel-exact. So on that renderer a quad in drawQuad's order (bl, br, tl),
// (tl, br, tr) with a turned mapping is copied turned; the rest goes through as geometry, in
// order. `pending` is scratch kept by the caller across calls.
void renderSoftwareGeometry(SDL_Renderer* renderer, SDL_Texture* texture, std::span<const Vertex> vertices,
                            std::span<const int> indices, std::vector<int>& pending);

// Geometry straight from our vertices, which are laid out as SDL's own.
void renderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, std::span<const Vertex> vertices, const int* indices,
                    int indexCount);

}  // namespace engine
