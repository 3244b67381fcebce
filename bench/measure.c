/* Timer for bench/run, compiled by it on the fly (cc, static if it can).

     measure WARMUP ROUNDS LIST   runs the commands of LIST round-robin
     measure read FILE             the read floor: 64 KiB read() blocks

   LIST has one command a line, fields separated by tabs:
     NAME  DIR  FRESH  TIMES  [VAR=VALUE ...]  ARG0  ARG1 ...
   VAR=VALUE words before ARG0 set variables in that command's environment
   alone, as a shell's do; the others' is the launcher's own.
   Each round runs every command TIMES times, interleaved with the others,
   and starts one command later than the round before, so that no command
   always follows the same neighbour. A command runs in DIR; with FRESH 1,
   each run is in a new empty folder made in DIR before it and removed with
   what the run left after it (both untimed). Standard output goes to
   /dev/null; standard error is passed on.

   Prints one line a measured run: NAME<TAB>ROUND<TAB>NANOSECONDS<TAB>RSS,
   RSS the child's peak resident memory in KiB (wait4). The kernel counts a
   child's peak from the memory of the process that spawned it, so this
   program stays small; its own peak is printed as "# launcher KiB". */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { max_commands = 96, max_args = 32, line_size = 4096 };

struct command {
  char line[line_size];
  char *name;
  char *dir;
  int fresh;
  int times;
  char *argv[max_args + 1];
  char **envp;
};

static struct command commands[max_commands];
static char block[1 << 16];

static int read_floor(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    perror(path);
    return 1;
  }
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) {
  }
  close(fd);
  return n < 0;
}

static void fail(const char *what, const char *detail) {
  fprintf(stderr, "measure: %s%s%s\n", what, detail ? ": " : "",
          detail ? detail : "");
  exit(1);
}

/* The length of the name WORD sets when it is a shell's VAR=VALUE, or 0. */
static size_t assigned_name(const char *word) {
  size_t n = 0;
  while (word[n] == '_' || (word[n] >= 'A' && word[n] <= 'Z') ||
         (word[n] >= 'a' && word[n] <= 'z') ||
         (n > 0 && word[n] >= '0' && word[n] <= '9'))
    ++n;
  return n > 0 && word[n] == '=' ? n : 0;
}

/* The launcher's environment with the variables of SET[0..COUNT) set. */
static char **environment_with(char **set, int count) {
  int n = 0;
  while (environ[n])
    ++n;
  char **envp = malloc((n + count + 1) * sizeof *envp);
  if (!envp)
    fail("out of memory", 0);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    int replaced = 0;
    for (int j = 0; j < count && !replaced; ++j) {
      size_t len = assigned_name(set[j]);
      replaced = strncmp(environ[i], set[j], len + 1) == 0;
    }
    if (!replaced)
      envp[k++] = environ[i];
  }
  for (int j = 0; j < count; ++j)
    envp[k++] = set[j];
  envp[k] = 0;
  return envp;
}

static int load(const char *path) {
  FILE *f = fopen(path, "r");
  if (!f)
    fail("cannot open", path);
  int n = 0;
  while (n < max_commands && fgets(commands[n].line, line_size, f)) {
    struct command *c = &commands[n];
    c->line[strcspn(c->line, "\n")] = 0;
    char *fields[max_args + 4];
    int k = 0;
    for (char *save = 0, *t = strtok_r(c->line, "\t", &save);
         t && k < max_args + 4; t = strtok_r(0, "\t", &save))
      fields[k++] = t;
    if (k < 5)
      fail("short line in", path);
    c->name = fields[0];
    c->dir = fields[1];
    c->fresh = atoi(fields[2]);
    c->times = atoi(fields[3]);
    int first = 4;
    while (first < k - 1 && assigned_name(fields[first]))
      ++first;
    c->envp = first > 4 ? environment_with(fields + 4, first - 4) : environ;
    for (int i = first; i < k; ++i)
      c->argv[i - first] = fields[i];
    c->argv[k - first] = 0;
    ++n;
  }
  char more[2];
  if (n == max_commands && fgets(more, sizeof more, f))
    fail("too many commands in", path);
  fclose(f);
  return n;
}

static void empty(const char *dir) {
  DIR *d = opendir(dir);
  if (!d)
    fail("cannot open folder", dir);
  int fd = dirfd(d);
  struct dirent *e;
  while ((e = readdir(d)))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
      if (unlinkat(fd, e->d_name, 0) != 0)
        fail("cannot remove a file in", dir);
  closedir(d);
}

static long long now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void run(const struct command *c, int round, int report,
                const posix_spawn_file_actions_t *actions) {
  static unsigned long fresh_runs;
  char where[line_size + 32];
  snprintf(where, sizeof where, "%s", c->dir);
  if (c->fresh) {
    snprintf(where, sizeof where, "%s/run%lu", c->dir, fresh_runs++);
    if (mkdir(where, 0777) != 0)
      fail("cannot make folder", where);
  }
  if (chdir(where) != 0)
    fail("cannot enter", where);
  pid_t pid;
  long long start = now();
  if (posix_spawnp(&pid, c->argv[0], actions, 0, c->argv, c->envp) != 0)
    fail("cannot start", c->argv[0]);
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid)
    fail("wait4 failed for", c->name);
  long long elapsed = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("command failed", c->name);
  if (report)
    printf("%s\t%d\t%lld\t%ld\n", c->name, round, elapsed, usage.ru_maxrss);
  if (c->fresh) {
    empty(where);
    if (rmdir(where) != 0)
      fail("cannot remove folder", where);
  }
}

/* The peak of this program's own memory, which a child's count starts from.
   Not getrusage: that would report the peak of whatever spawned us. */
static long own_peak(void) {
  FILE *f = fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0)
      kib = atol(line + 6);
  if (f)
    fclose(f);
  return kib;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "read") == 0)
    return read_floor(argv[2]);
  if (argc != 4)
    fail("usage: measure WARMUP ROUNDS LIST | measure read FILE", 0);
  int warmup = atoi(argv[1]);
  int rounds = atoi(argv[2]);
  int n = load(argv[3]);
  int most = 1;
  for (int i = 0; i < n; ++i)
    most = commands[i].times > most ? commands[i].times : most;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  printf("# launcher %ld\n", own_peak());
  for (int round = -warmup; round < rounds; ++round) {
    int first = (round + warmup) % n;
    for (int slot = 0; slot < most; ++slot)
      for (int j = 0; j < n; ++j) {
        const struct command *c = &commands[(first + j) % n];
        if (slot < c->times)
          run(c, round, round >= 0, &actions);
      }
  }
  printf("# launcher %ld\n", own_peak());
  return 0;
}
