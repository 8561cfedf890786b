/* The least a program can do to replace a file atomically: write 3 KB, about a display file's
   size, to a new file beside it and rename that over it.  bench/compare times it against mok's
   replacing run, so that what the file system costs is set apart from what mok costs.
   Usage: write_rename FILE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: write_rename FILE\n", stderr);
    return 2;
  }
  static char bytes[3072];
  memset(bytes, 0x5a, sizeof bytes);
  const size_t n = strlen(argv[1]);
  char* temporary = malloc(n + 8);
  if (temporary == NULL) return 1;
  memcpy(temporary, argv[1], n);
  memcpy(temporary + n, ".XXXXXX", 8);
  const int fd = mkstemp(temporary);
  if (fd < 0 || write(fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes || close(fd) != 0 ||
      rename(temporary, argv[1]) != 0) {
    perror("write_rename");
    unlink(temporary);
    return 1;
  }
  return 0;
}
