/* Times whole processes run in turn, one of each command after another, so that a machine whose
   load drifts slows every command alike: each round runs every command once, in an order turned
   by one each round, and each run's wall time (spawn to reaping) is kept.  A line whose name
   begins with '+' runs right after the line before it, in every order (a picture painted over
   and then painted back, so that the commands around it find the picture they expect).  Lines
   of the same name pool their times.  Standard output and error go to /dev/null.  Prints, for
   each name, the median of its times in milliseconds and its lower and upper quartiles.
   Usage: interleave RUNS COMMANDS   where each line of COMMANDS is NAME|ARG0 ARG1 ... (split at spaces;
   ARG0 a path). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { max_commands = 16, max_args = 64 };

struct command {
  char* name;
  int follows; /* runs right after the one before it */
  char* argv[max_args + 1];
  double* times;
  int timed;
};

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double at_fraction(double* v, int n, double f) {
  return v[(int)(f * (n - 1) + 0.5)];
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: interleave RUNS COMMANDS\n", stderr);
    return 2;
  }
  const int runs = atoi(argv[1]);
  FILE* list = fopen(argv[2], "r");
  if (runs <= 0 || list == NULL) {
    fputs("interleave: bad runs or commands file\n", stderr);
    return 2;
  }
  struct command commands[max_commands];
  int count = 0;
  char line[8192];
  while (count < max_commands && fgets(line, sizeof line, list) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    if (line[0] == '\0') continue;
    struct command* c = &commands[count];
    char* rest = strdup(line);
    c->name = strsep(&rest, "|");
    c->follows = c->name[0] == '+' && count > 0;
    if (c->name[0] == '+') ++c->name;
    if (rest == NULL) {
      fprintf(stderr, "interleave: bad line: %s\n", line);
      return 2;
    }
    int n = 0;
    for (char* word; n < max_args && (word = strsep(&rest, " ")) != NULL;) {
      if (word[0] != '\0') c->argv[n++] = word;
    }
    c->argv[n] = NULL;
    c->times = calloc(2 * (size_t)runs * max_commands, sizeof(double));
    c->timed = 0;
    if (n == 0 || c->times == NULL) return 2;
    ++count;
  }
  fclose(list);

  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  /* The units that the order turns: a line and those that follow it. */
  int unit_start[max_commands], units = 0;
  for (int k = 0; k < count; ++k) {
    if (!commands[k].follows) unit_start[units++] = k;
  }
  for (int round = 0; round < runs; ++round) {
    for (int u = 0; u < units; ++u) {
      const int unit = (u + round) % units;
      const int end = unit + 1 < units ? unit_start[unit + 1] : count;
      for (int k = unit_start[unit]; k < end; ++k) {
        struct command* c = &commands[k];
        const double start = now_ms();
        pid_t pid;
        if (posix_spawn(&pid, c->argv[0], &quiet, NULL, c->argv, environ) != 0) {
          perror("interleave: spawn");
          return 1;
        }
        int status;
        waitpid(pid, &status, 0);
        /* Times pool under the first line of the name. */
        struct command* pool = c;
        for (int j = 0; j < k; ++j) {
          if (strcmp(commands[j].name, c->name) == 0) {
            pool = &commands[j];
            break;
          }
        }
        pool->times[pool->timed++] = now_ms() - start;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    struct command* c = &commands[k];
    if (c->timed == 0) continue;
    qsort(c->times, (size_t)c->timed, sizeof(double), by_value);
    printf("%s|%.4f|%.4f|%.4f\n", c->name, at_fraction(c->times, c->timed, 0.5),
           at_fraction(c->times, c->timed, 0.25), at_fraction(c->times, c->timed, 0.75));
  }
  return 0;
}
