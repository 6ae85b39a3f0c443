/* Stops a program at its first presented frame. Loaded with LD_PRELOAD, it takes over
   SDL_RenderPresent: the first call presents, writes the monotonic clock in nanoseconds to the file
   that FIRST_PRESENT_FILE names and ends the process at once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_RenderPresent(void* renderer) {
    void (*real)(void*) = NULL;
    /* The POSIX way to take a function from dlsym without a cast C forbids. */
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (real != NULL) real(renderer);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("FIRST_PRESENT_FILE");
    FILE* file = path != NULL ? fopen(path, "w") : NULL;
    if (file != NULL) {
        fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(file);
    }
    _exit(0);
}
