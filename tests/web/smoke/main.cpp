// Links every library of the web build and draws with SDL, so that a browser test can see that
// they work there: an orange quad from SDL_RenderGeometry on the left, and on the right a texture
// from a PNG that SDL_image wrote and read back. One console line reports the other libraries.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <emscripten.h>
#include <zlib.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kWidth = 320, kHeight = 480;
SDL_Renderer* g_renderer = nullptr;
// Stays null when the PNG round trip fails; frame() then leaves the right side empty.
SDL_Texture* g_texture = nullptr;

// A 2x2 surface of one colour through IMG_SavePNG_RW and IMG_Load_RW; null unless it survives.
SDL_Surface* pngRoundTrip(Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(made, nullptr, SDL_MapRGBA(made->format, r, g, b, 255));
    static unsigned char file[4096];
    SDL_RWops* out = SDL_RWFromMem(file, sizeof file);
    bool saved = IMG_SavePNG_RW(made, out, 0) == 0;
    // The write position is the size of the PNG. It must be read before the stream is closed,
    // which is why the save call is told not to close it.
    Sint64 size = SDL_RWtell(out);
    SDL_RWclose(out);
    SDL_FreeSurface(made);
    // A PNG begins with an 8-byte signature whose bytes 1 to 3 are the letters PNG, so a file of 8
    // bytes or fewer holds no picture.
    if (!saved || size <= 8 || std::memcmp(file + 1, "PNG", 3) != 0) return nullptr;
    // The last argument makes IMG_Load_RW close the stream itself.
    SDL_Surface* read = IMG_Load_RW(SDL_RWFromConstMem(file, static_cast<int>(size)), 1);
    if (!read) return nullptr;
    Uint8 rr, gg, bb, aa;
    SDL_LockSurface(read);
    // The loaded surface may have fewer than four bytes a pixel; those that memcpy does not fill
    // must be zero.
    Uint32 pixel = 0;
    std::memcpy(&pixel, read->pixels, read->format->BytesPerPixel);
    SDL_GetRGBA(pixel, read->format, &rr, &gg, &bb, &aa);
    SDL_UnlockSurface(read);
    if (rr != r || gg != g || bb != b) {
        SDL_FreeSurface(read);
        return nullptr;
    }
    return read;
}

// The 39 letters and spaces plus the closing zero make 40 bytes. The packed form must be smaller,
// so a compressor that merely copies fails too. Both sizes go in as buffer capacity and come out
// as bytes used.
bool zlibRoundTrip() {
    const char text[] = "ring ring ring ring ring ring ring ring";
    unsigned char packed[128], unpacked[128];
    uLongf packedSize = sizeof packed, unpackedSize = sizeof unpacked;
    return compress(packed, &packedSize, reinterpret_cast<const Bytef*>(text), sizeof text) == Z_OK &&
           packedSize < sizeof text && uncompress(unpacked, &unpackedSize, packed, packedSize) == Z_OK &&
           unpackedSize == sizeof text && std::memcmp(unpacked, text, sizeof text) == 0;
}

bool xmlReads() {
    pugi::xml_document doc;
    return doc.load_string("<plist><integer v='7'/></plist>") &&
           doc.child("plist").child("integer").attribute("v").as_int() == 7;
}

void frame() {
    SDL_SetRenderDrawColor(g_renderer, 20, 24, 60, 255);
    SDL_RenderClear(g_renderer);
    const SDL_Color orange{255, 140, 0, 255};
    const SDL_Vertex quad[4] = {
        {{20, 40}, orange, {0, 0}},
        {{150, 40}, orange, {0, 0}},
        {{150, 440}, orange, {0, 0}},
        {{20, 440}, orange, {0, 0}},
    };
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(g_renderer, nullptr, quad, 4, corners, 6);
    if (g_texture) {
        const SDL_Rect right{170, 40, 130, 400};
        SDL_RenderCopy(g_renderer, g_texture, nullptr, &right);
    }
    SDL_RenderPresent(g_renderer);
}
}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("smoke: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
    g_renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!g_renderer) {
        std::printf("smoke: no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(g_renderer, &info);

    SDL_Surface* green = pngRoundTrip(40, 200, 90);
    if (green) {
        g_texture = SDL_CreateTextureFromSurface(g_renderer, green);
        SDL_FreeSurface(green);
    }
    const bool ttf = TTF_Init() == 0;
    // Mix_Init returns a set of flags, so only the MP3 bit is tested.
    const bool mp3 = (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
    auto ok = [](bool b) { return b ? "ok" : "missing"; };
    std::printf("smoke: renderer=%s png=%s ttf=%s mp3=%s zlib=%s xml=%s\n", info.name, ok(g_texture), ok(ttf), ok(mp3),
                ok(zlibRoundTrip()), ok(xmlReads()));
    // A rate of 0 lets the browser call frame() at its own refresh, and the last 0 makes this call
    // return at once. frame() goes on running after main() has returned, so the renderer and the
    // texture are globals and are not destroyed here.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
