/* Frame probe: an LD_PRELOAD shim that timestamps every SDL_Flip and notes
 * the SDL_Delay calls made between flips.
 *
 * At process exit it writes one line per flip to the file named by
 * FRAME_PROBE_OUT: the CLOCK_MONOTONIC time in microseconds as the flip
 * returned, then the number of sleeps and the milliseconds asked for since
 * the previous flip by the thread that flips (SDL's own timer thread sleeps
 * too, a millisecond at a time, and is not counted). Nothing is written while the program runs, so a frame
 * pays only for a clock read and a store. Used by measure-frames.sh.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

struct SDL_Surface;

struct Flip {
  long long us;
  int sleeps;
  long long asked_ms;
};

/* About 70 minutes at 62.5 frames per second; later frames are dropped. */
#define CAPACITY (1 << 18)

static struct Flip flips[CAPACITY];
static int count;
static int sleeps_since_flip;
static long long asked_since_flip;
static pthread_t flipping_thread;
static int flipped; /* set once flipping_thread is known */

static void* Next(const char* name) {
  void* next = dlsym(RTLD_NEXT, name);
  if (next == NULL) {
    fprintf(stderr, "frame-probe: cannot find %s: %s\n", name, dlerror());
    abort();
  }
  return next;
}

int SDL_Flip(struct SDL_Surface* screen) {
  static int (*real_flip)(struct SDL_Surface*);
  if (real_flip == NULL) real_flip = (int (*)(struct SDL_Surface*))Next("SDL_Flip");
  if (!__atomic_load_n(&flipped, __ATOMIC_ACQUIRE)) {
    flipping_thread = pthread_self();
    __atomic_store_n(&flipped, 1, __ATOMIC_RELEASE);
  }
  int result = real_flip(screen);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  if (count < CAPACITY) {
    flips[count].us = (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
    flips[count].sleeps = sleeps_since_flip;
    flips[count].asked_ms = asked_since_flip;
    ++count;
  }
  sleeps_since_flip = 0;
  asked_since_flip = 0;
  return result;
}

void SDL_Delay(uint32_t ms) {
  static void (*real_delay)(uint32_t);
  if (real_delay == NULL) real_delay = (void (*)(uint32_t))Next("SDL_Delay");
  if (__atomic_load_n(&flipped, __ATOMIC_ACQUIRE) && pthread_equal(pthread_self(), flipping_thread)) {
    ++sleeps_since_flip;
    asked_since_flip += ms;
  }
  real_delay(ms);
}

__attribute__((destructor)) static void WriteFlips(void) {
  const char* path = getenv("FRAME_PROBE_OUT");
  if (path == NULL) return;
  FILE* out = fopen(path, "w");
  if (out == NULL) {
    perror("frame-probe: cannot write FRAME_PROBE_OUT");
    return;
  }
  for (int i = 0; i < count; ++i) fprintf(out, "%lld %d %lld\n", flips[i].us, flips[i].sleeps, flips[i].asked_ms);
  fclose(out);
}
