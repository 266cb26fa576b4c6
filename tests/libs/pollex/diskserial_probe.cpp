// Prints the disk serial of the network helper between two markers, so a
// test can trace which files the call opens.
#include <cstdio>

#include "uPollexExports.h"

int main() {
  auto net = PollexMake(__Get_sNetFunc2_Class);
  std::puts("probe: start");
  std::fflush(stdout);
  const char* serial = net->GetDiskSerial();
  std::printf("probe: serial [%s]\n", serial);
  return 0;
}
