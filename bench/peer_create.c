/* The floor for an import: a bare loop that creates N new files of 128 bytes in the current
   folder, each opened exclusively, written once and closed, as an import writes a label. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long count = strtol(argv[1], NULL, 10);
  char block[128];
  memset(block, 'x', sizeof block);
  for (long i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "P%07ld.TGW", i);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || write(fd, block, sizeof block) != (ssize_t)sizeof block || close(fd) != 0) return 1;
  }
  return 0;
}
