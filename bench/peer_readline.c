/* The line-editing peer of the benchmarks: GNU Readline reading lines at the prompt
   "LINE 1:" until the end of input, as small as a program using it can be. */
#include <stdio.h>
#include <stdlib.h>

#include <readline/readline.h>

int main(void) {
  for (;;) {
    char* line = readline("LINE 1:");
    if (line == NULL) return 0;
    free(line);
  }
}
