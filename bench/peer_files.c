/* The floor for an import: a bare C loop that creates N label files of 128 bytes in the
   current directory, one write each, as the program's label file of one block is. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const long count = argc > 1 ? strtol(argv[1], NULL, 10) : 0;
  char block[128];
  memset(block, 0, sizeof block);
  memcpy(block, "Person\r\n1 Main St\r\nSpringfield IL 62701\r\n\r\n555-0100\r\n\x1a", 53);
  for (long i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "L%ld.TGW", i);
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, block, sizeof block) != (ssize_t)sizeof block || close(fd) != 0) return 1;
  }
  return 0;
}
