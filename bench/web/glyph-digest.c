// Digests of what the web build's FreeType and SDL_ttf draw of the game's font: every glyph from
// U+0020 to U+024F, its metrics, a line and a wrapped paragraph, at sizes 6..120. Two builds of
// the libraries (before and after a change of their options) draw the same when the digests match.
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdint.h>
#include <stdio.h>

static uint64_t digest;
static void mix(const void* p, size_t n) {
    const unsigned char* b = p;
    while (n--) {
        digest ^= *b++;
        digest *= 1099511628211ull;
    }
}
static void mixSurface(SDL_Surface* s) {
    if (!s) {
        mix("none", 4);
        return;
    }
    mix(&s->w, sizeof s->w);
    mix(&s->h, sizeof s->h);
    for (int y = 0; y < s->h; ++y) mix((const char*)s->pixels + y * s->pitch, (size_t)s->w * 4);
    SDL_FreeSurface(s);
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "font.ttf";
    if (SDL_Init(0) != 0 || TTF_Init() != 0) return 1;
    const SDL_Color white = {255, 255, 255, 255};
    uint64_t all = 0;
    for (int size = 6; size <= 120; size += size < 40 ? 1 : 7) {
        TTF_Font* f = TTF_OpenFont(path, size);
        if (!f) {
            printf("cannot open %s: %s\n", path, TTF_GetError());
            return 1;
        }
        digest = 1469598103934665603ull;
        for (Uint32 c = 0x20; c < 0x250; ++c) {
            int m[5] = {0};
            TTF_GlyphMetrics32(f, c, &m[0], &m[1], &m[2], &m[3], &m[4]);
            mix(m, sizeof m);
            mixSurface(TTF_RenderGlyph32_Blended(f, c, white));
        }
        mixSurface(TTF_RenderUTF8_Blended(f, "Score 1234567890  Best: 42 \xc3\xa9\xc3\xbc AVAWAY To fi", white));
        mixSurface(TTF_RenderUTF8_Blended_Wrapped(f, "The quick brown fox jumps over the lazy dog. Tap to start!",
                                                  white, size * 8));
        int w = 0, h = 0;
        TTF_SizeUTF8(f, "Kerning AV To Ty", &w, &h);
        mix(&w, sizeof w);
        mix(&h, sizeof h);
        printf("%3d %016llx\n", size, (unsigned long long)digest);
        all ^= digest * (uint64_t)(size + 1);
        TTF_CloseFont(f);
    }
    printf("all %016llx\n", (unsigned long long)all);
    return 0;
}
