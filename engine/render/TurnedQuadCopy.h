#pragma once
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

// SDL's software renderer copies two triangles that form an upright rectangle as a plain
// rectangle, which loses a texture mapping turned by 90 degrees (rotated sheet frames), and its
// triangle filler is not texel-exact. So on that renderer a quad in drawQuad's order (bl, br, tl),
// (tl, br, tr) with a turned mapping is copied turned; the rest goes through as geometry, in
// order. `pending` is scratch kept by the caller across calls.
void renderSoftwareGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                            int vertexCount, const int* indices, int indexCount, std::vector<int>& pending);

} // namespace engine
