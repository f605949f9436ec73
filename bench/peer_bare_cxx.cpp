// The bare program's prompt from a C++ program linked with the shared C++ runtime as the
// package links tagwell: what loading libstdc++ alone costs at start, before any work.
#include <unistd.h>

#include <string>

int main() {
  const std::string prompt = "READY:";
  char key;
  if (write(1, prompt.data(), prompt.size()) < 0) return 1;
  return read(0, &key, 1) < 0;
}
