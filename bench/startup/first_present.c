// Preloaded into a player: at its first SDL_RenderPresent it writes the wall clock (ns) to the
// file named by FIRST_PRESENT_OUT and ends the process, so a run times start to first frame.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
    void (*real)(SDL_Renderer*) = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* out = getenv("FIRST_PRESENT_OUT");
    FILE* f = out ? fopen(out, "w") : NULL;
    if (f) {
        fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(f);
    }
    _exit(0);
}
