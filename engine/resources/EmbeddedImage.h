#pragma once
#include <string>

struct SDL_Surface;

namespace engine {

// The largest side, in pixels, of a picture packed into a data file.
constexpr int kMaxEmbeddedImageSide = 2048;

// Decodes a picture packed into a data file (a particle list's textureImageData): PNG or TIFF,
// the formats particle editors write. The header's size is read here first, so one that claims
// a huge picture is refused before the image library allocates for it. The surface (the
// caller's to free), or null with the reason in `error`.
SDL_Surface* decodeEmbeddedImage(const std::string& bytes, std::string& error);

}  // namespace engine
