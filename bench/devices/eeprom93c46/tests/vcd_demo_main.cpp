// Writes the demo bus trace (demo_trace.h) to the file named on the command line.
#include <cstdio>
#include <fstream>

#include "demo_trace.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eeprom93c46_vcd_demo FILE.vcd\n");
    return 2;
  }
  std::ofstream out(argv[1]);
  if (!out) {
    std::fprintf(stderr, "eeprom93c46_vcd_demo: cannot write %s\n", argv[1]);
    return 1;
  }
  bench::testing::writeDemoTrace(out);
  return out ? 0 : 1;
}
