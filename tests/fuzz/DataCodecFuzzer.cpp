// Base64, inflate and the embedded-image check, on the input as it comes and as each step
// would hand it to the next (a particle list's textureImageData).
#include <SDL.h>

#include "FuzzSupport.h"
#include "engine/resources/DataCodec.h"
#include "engine/resources/EmbeddedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string decoded, inflated, error;
    if (!engine::decodeBase64(input, decoded)) decoded = input;
    if (!engine::inflateData(decoded, inflated, error, 1u << 20)) inflated = decoded;
    if (inflated.size() > (1u << 20)) __builtin_trap();
    if (SDL_Surface* s = engine::decodeEmbeddedImage(inflated, error)) {
        if (s->w > engine::kMaxEmbeddedImageSide || s->h > engine::kMaxEmbeddedImageSide) __builtin_trap();
        SDL_FreeSurface(s);
    }
    return 0;
}
