// Child program for the process tests.
//   proc_child write FILE ARGS...  writes ARGS to FILE, each followed by '\n'
//                                  after its length in decimal and a ':'
//   proc_child cwd FILE            writes the working folder to FILE
//   proc_child exit CODE           exits with CODE
//   proc_child sleep               waits until it is ended
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 2;
    for (int i = 3; i < argc; ++i) {
      std::fprintf(f, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
    }
    std::fclose(f);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "cwd") == 0) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return 2;
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 2;
    std::fputs(buf, f);
    std::fclose(f);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
    for (;;) pause();
  }
  return 3;
}
