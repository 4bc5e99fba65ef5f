/* Frame probe: an LD_PRELOAD shim that timestamps every SDL_Flip and notes
 * the SDL_Delay calls made between flips.
 *
 * At process exit it writes one line per flip to the file named by
 * FRAME_PROBE_OUT: the CLOCK_MONOTONIC time in microseconds as the flip
 * returned, then the number of sleeps and the milliseconds asked for since
 * the previous flip by the thread that flips (SDL's own timer thread sleeps
 * too, a millisecond at a time, and is not counted). Nothing is written while the program runs, so a frame
 * pays only for a clock read and a store. Used by measure-frames.sh.
 *
 * With FRAME_PROBE_LIVE=1 each line is instead appended to the file as its
 * flip returns (one write call a frame), so that a test can follow the
 * frames while the program runs; nothing more is written at exit.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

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
static int live_fd = -2; /* -2: not looked at yet; -1: not live */

static void WriteLive(const struct Flip* flip) {
  if (live_fd == -2) {
    const char* live = getenv("FRAME_PROBE_LIVE");
    const char* path = getenv("FRAME_PROBE_OUT");
    live_fd = -1;
    if (live != NULL && live[0] == '1' && path != NULL) {
      live_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
      if (live_fd < 0) perror("frame-probe: cannot write FRAME_PROBE_OUT");
    }
  }
  if (live_fd < 0) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%lld %d %lld\n", flip->us, flip->sleeps, flip->asked_ms);
  if (write(live_fd, line, (size_t)n) != n) perror("frame-probe: cannot write FRAME_PROBE_OUT");
}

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
    WriteLive(&flips[count]);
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
  if (path == NULL || live_fd >= 0) return;
  FILE* out = fopen(path, "w");
  if (out == NULL) {
    perror("frame-probe: cannot write FRAME_PROBE_OUT");
    return;
  }
  for (int i = 0; i < count; ++i) fprintf(out, "%lld %d %lld\n", flips[i].us, flips[i].sleeps, flips[i].asked_ms);
  fclose(out);
}
