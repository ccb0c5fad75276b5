/*
 * Decodes an image held in memory after reading its dimensions straight from the header bytes. The
 * PNG probe runs first, then the TIFF one, and the one that succeeds settles both the claimed size
 * and the SDL_image loader used. The size is checked twice: as claimed, before decoding, and as
 * decoded, before the surface is handed out.
 */
#include "engine/resources/EmbeddedImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {
enum class Format { Png, Tiff };

uint32_t readU32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
uint16_t readU16(const unsigned char* p, bool bigEndian) {
    return static_cast<uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

// The first chunk of a PNG is its header: width and height, big-endian.
bool pngSize(const unsigned char* d, size_t n, uint32_t& w, uint32_t& h) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the signature (8), the chunk's length (4) and type (4), then width and height
    // (4 each), so the reads below stay inside the data.
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    w = readU32(d + 16, true);
    h = readU32(d + 20, true);
    return true;
}

// A TIFF's first directory holds the width (tag 256) and length (tag 257), as SHORT or LONG.
bool tiffSize(const unsigned char* d, size_t n, uint32_t& w, uint32_t& h) {
    if (n < 8) return false;
    bool big = d[0] == 'M' && d[1] == 'M';
    if (!big && !(d[0] == 'I' && d[1] == 'I')) return false;
    if (readU16(d + 2, big) != 42) return false;
    uint32_t dir = readU32(d + 4, big);
    // The first test must come first: n - dir is unsigned and would wrap if dir were past the end.
    if (dir > n || n - dir < 2) return false;
    uint16_t entries = readU16(d + dir, big);
    bool haveW = false, haveH = false;
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count. With the directory at 8, entry 1
        // starts at 8 + 2 + 12 = 22, its type is at 24 and its value at 30. size_t keeps a large
        // dir from wrapping in 32 bits.
        size_t at = size_t(dir) + 2 + size_t(i) * 12;
        if (at + 12 > n) return false;
        uint16_t tag = readU16(d + at, big), type = readU16(d + at + 2, big);
        if (tag != 256 && tag != 257) continue;
        uint32_t v;
        // A SHORT sits in the first two bytes of the 4-byte value field in either byte order, so
        // both types are read from the same offset.
        if (type == 3)
            v = readU16(d + at + 8, big);
        else if (type == 4)
            v = readU32(d + at + 8, big);
        else
            return false;
        (tag == 256 ? w : h) = v;
        (tag == 256 ? haveW : haveH) = true;
    }
    return haveW && haveH;
}
}  // namespace

SDL_Surface* decodeEmbeddedImage(const std::string& bytes, std::string& error) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t w = 0, h = 0;
    Format format;
    if (pngSize(d, bytes.size(), w, h)) {
        format = Format::Png;
    } else if (tiffSize(d, bytes.size(), w, h)) {
        format = Format::Tiff;
    } else {
        error = "not a PNG or TIFF image with a readable size";
        return nullptr;
    }
    // The sides are still unsigned here, so a huge claim stays huge instead of turning negative
    // and passing the limit.
    if (w == 0 || h == 0 || w > kMaxEmbeddedImageSide || h > kMaxEmbeddedImageSide) {
        error = "its header claims " + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
                std::to_string(kMaxEmbeddedImageSide) + " a side are decoded";
        return nullptr;
    }
    // The stream reads directly from `bytes` without copying, so it has to be closed before
    // `bytes` goes away.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    // The decoder named by the header, not whichever one SDL_image would guess.
    SDL_Surface* surface = format == Format::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadTIF_RW(rw);
    // The loaders above leave the stream open, so it is closed here whether or not decoding
    // worked.
    SDL_RWclose(rw);
    if (!surface) {
        error = std::string("the image cannot be decoded: ") + IMG_GetError();
        return nullptr;
    }
    // A TIFF may hold more than its first directory said; what comes back must still fit.
    if (surface->w > kMaxEmbeddedImageSide || surface->h > kMaxEmbeddedImageSide) {
        SDL_FreeSurface(surface);
        error = "the decoded image is larger than its header said";
        return nullptr;
    }
    return surface;
}

}  // namespace engine
