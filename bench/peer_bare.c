/* The least a program can do before it waits for a key: print a prompt and read one byte.
   Its start-up is the floor the label program's is measured against. */
#include <unistd.h>

int main(void) {
  static const char prompt[] = "READY:";
  char key;
  if (write(1, prompt, sizeof prompt - 1) < 0) return 1;
  return read(0, &key, 1) < 0;
}
