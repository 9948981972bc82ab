/* screen-sampler FBFILE OUTPUT [-p PID] [-t SECONDS] [-- PROGRAM ARGS...]
 *
 * Watches the framebuffer that Xvfb -fbdir keeps in FBFILE (an XWD file,
 * memory-mapped) about every millisecond and writes down when the screen
 * changed, for tools/screen-bench. Times are CLOCK_MONOTONIC_RAW in
 * microseconds: the clock this Wine's QueryPerformanceCounter reads, so they
 * compare with the program's own time stamps.
 *
 * Each sample is a checksum over every row of the screen, a quarter of each
 * row's cache lines (a different quarter from row to row), so a sample reads
 * about 2 MB at 1920 x 1080 x 32; it is kept for 32 bands of rows apart, so
 * a change also tells how much of the screen it touched. With -p, the process's resident memory is
 * read from /proc every 10 ms. After --, the sampler starts PROGRAM itself
 * once sampling runs (its start is then on the same clock, and its memory is
 * the one read), ends soon after it exits, and ends it when told to stop.
 *
 * OUTPUT lines:  S <us> <checksum> <n> <b> the screen changed to <checksum>,
 *                                          seen in <n> samples in a row, in
 *                                          <b> of the 32 bands
 *                M <us> <rss_kb> <hwm_kb>   memory of PID
 *                L <us> <pid>               PROGRAM started
 *                R <samples> <max_gap_us> <first_us> <last_us>
 * Ends on SIGTERM or SIGINT, or after SECONDS. Native; bench use only. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t stop;
static void on_signal(int s) { (void)s; stop = 1; }

static int64_t now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static uint32_t be32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

#define BANDS 32
typedef struct { int64_t t; uint64_t a, b; long n; int bands; } change_t;
typedef struct { int64_t t; long rss, hwm; } mem_t;

static int read_mem(const char* path, long* rss, long* hwm) {
  char buf[4096];
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* r = strstr(buf, "VmRSS:");
  const char* h = strstr(buf, "VmHWM:");
  if (!r || !h) return 0;
  *rss = strtol(r + 6, NULL, 10);
  *hwm = strtol(h + 6, NULL, 10);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: screen-sampler FBFILE OUTPUT [-p PID] [-t SECONDS] [-- PROGRAM ARGS...]\n");
    return 2;
  }
  const char* fbfile = argv[1];
  const char* output = argv[2];
  long pid = 0;
  double seconds = 0;
  char** program = NULL;
  for (int i = 3; i < argc; i += 2) {
    if (!strcmp(argv[i], "--")) {
      program = argv + i + 1;
      break;
    }
    if (i + 1 >= argc) break;
    if (!strcmp(argv[i], "-p")) pid = strtol(argv[i + 1], NULL, 10);
    else if (!strcmp(argv[i], "-t")) seconds = strtod(argv[i + 1], NULL);
  }
  int fd = open(fbfile, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
    perror(fbfile);
    return 1;
  }
  const uint8_t* fb = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
  if (fb == MAP_FAILED) {
    perror("mmap");
    return 1;
  }
  uint32_t header = be32(fb), height = be32(fb + 4 * 5), bpl = be32(fb + 4 * 12), ncolors = be32(fb + 4 * 19);
  size_t offset = header + (size_t)ncolors * 12;
  if (offset + (size_t)bpl * height > (size_t)st.st_size || bpl < 64) {
    fprintf(stderr, "%s: not an XWD framebuffer\n", fbfile);
    return 1;
  }
  const uint8_t* pixels = fb + offset;
  const uint32_t lines = bpl / 64;

  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  int64_t launched = 0;
  if (program && *program) {
    launched = now_us();
    pid = fork();
    if (pid == 0) {
      signal(SIGTERM, SIG_DFL);
      signal(SIGINT, SIG_DFL);
      execvp(program[0], program);
      _exit(127);
    }
    if (pid < 0) {
      perror("fork");
      return 1;
    }
  }
  int64_t child_gone = 0;
  char mempath[64];
  snprintf(mempath, sizeof mempath, "/proc/%ld/status", pid);

  size_t nchanges = 0, capchanges = 1 << 16, nmem = 0, capmem = 1 << 12;
  change_t* changes = malloc(capchanges * sizeof *changes);
  mem_t* mem = malloc(capmem * sizeof *mem);
  uint64_t prev_a = 0, prev_b = 0, band[BANDS], prev_band[BANDS];
  memset(prev_band, 0, sizeof prev_band);
  long samples = 0, run = 0;
  int64_t first = now_us(), last = first, max_gap = 0, next_mem = first;
  struct timespec tick;
  clock_gettime(CLOCK_MONOTONIC, &tick);
  while (!stop) {
    // Each band on its own sums; the screen's checksum is made of theirs.
    uint64_t a = 0, b = 0;
    for (uint32_t i = 0; i < BANDS; ++i) {
      uint64_t ba = 0, bb = 0;
      for (uint32_t y = i * height / BANDS; y < (i + 1) * height / BANDS; ++y) {
        const uint64_t* row = (const uint64_t*)(pixels + (size_t)y * bpl);
        for (uint32_t l = (y * 5) & 3; l < lines; l += 4) {
          const uint64_t* w = row + l * 8;
          uint64_t s = w[0] ^ w[1] * 3 ^ w[2] * 5 ^ w[3] * 7 ^ w[4] * 11 ^ w[5] * 13 ^ w[6] * 17 ^ w[7] * 19;
          ba += s;
          bb += ba;
        }
      }
      band[i] = ba * 0x9E3779B97F4A7C15ull ^ bb;
      a += band[i];
      b += a;
    }
    int64_t t = now_us();
    ++samples;
    ++run;
    if (t - last > max_gap && samples > 1) max_gap = t - last;
    last = t;
    if (samples == 1 || a != prev_a || b != prev_b) {
      if (nchanges) changes[nchanges - 1].n = run - 1;
      run = 1;
      int touched = 0;
      for (int i = 0; i < BANDS; ++i) touched += band[i] != prev_band[i];
      memcpy(prev_band, band, sizeof band);
      if (nchanges == capchanges) changes = realloc(changes, (capchanges *= 2) * sizeof *changes);
      changes[nchanges++] = (change_t){t, a, b, 0, samples == 1 ? BANDS : touched};
      prev_a = a;
      prev_b = b;
    }
    if (launched && !child_gone && waitpid((pid_t)pid, NULL, WNOHANG) == pid) child_gone = t;
    // A little after the program's end: the screen it leaves behind.
    if (child_gone && t - child_gone > 200000) break;
    if (pid && !child_gone && t >= next_mem) {
      long rss, hwm;
      if (read_mem(mempath, &rss, &hwm)) {
        if (nmem == capmem) mem = realloc(mem, (capmem *= 2) * sizeof *mem);
        mem[nmem++] = (mem_t){t, rss, hwm};
      }
      next_mem = t + 10000;
    }
    if (seconds > 0 && t - first > (int64_t)(seconds * 1e6)) break;
    tick.tv_nsec += 1000000;
    if (tick.tv_nsec >= 1000000000) {
      tick.tv_nsec -= 1000000000;
      ++tick.tv_sec;
    }
    struct timespec n;
    clock_gettime(CLOCK_MONOTONIC, &n);
    // Behind by more than a sample: sample again at once, from now on.
    if (n.tv_sec > tick.tv_sec || (n.tv_sec == tick.tv_sec && n.tv_nsec > tick.tv_nsec + 1000000)) tick = n;
    else clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL);
  }
  if (launched && !child_gone) {
    kill((pid_t)pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid((pid_t)pid, NULL, WNOHANG) != pid; ++i) usleep(10000);
  }
  if (nchanges) changes[nchanges - 1].n = run;
  FILE* out = fopen(output, "w");
  if (!out) {
    perror(output);
    return 1;
  }
  for (size_t i = 0; i < nchanges; ++i)
    fprintf(out, "S %lld %016llx%016llx %ld %d\n", (long long)changes[i].t, (unsigned long long)changes[i].a,
            (unsigned long long)changes[i].b, changes[i].n, changes[i].bands);
  for (size_t i = 0; i < nmem; ++i)
    fprintf(out, "M %lld %ld %ld\n", (long long)mem[i].t, mem[i].rss, mem[i].hwm);
  if (launched) fprintf(out, "L %lld %ld\n", (long long)launched, pid);
  fprintf(out, "R %ld %lld %lld %lld\n", samples, (long long)max_gap, (long long)first, (long long)last);
  fclose(out);
  return 0;
}
