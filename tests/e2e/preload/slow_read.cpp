// Preloaded into the program to make reading files slow, as from a disk that answers late:
// every read of a regular file waits 2 ms before it is made. Reads from the terminal and
// pipes are left as they are.

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Call = ssize_t (*)(int, void*, size_t);
  static const Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "read"));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return real(fd, buffer, size);
}
