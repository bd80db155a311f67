// Drives a CCOMport at the first BIOS COM port (divisor 12, 9600 bits per
// second) for the tests, one call per key, each call's result on a row:
//   g and a digit n  GetString into a buffer of n bytes (0 for 10) first
//                    filled with 0x55; prints all n bytes in hexadecimal
//   c                GetChar: prints 1 and the byte, or 0
//   p, e             PutString("ab"), PutString(""): prints the result
//   Esc              destroys the port object and returns
#include "comport/ccomport.h"
#include "platform.h"

namespace comport_driver {

using comport::CCOMport;
using platform::biosComTable;
using platform::getch;
using platform::printf;

void callGetString(CCOMport& com, uint16_t size) {
  int8_t buffer[10];
  for (int8_t& b : buffer) b = 0x55;
  com.GetString(buffer, size);
  for (uint16_t i = 0; i < size; i++) printf("%x ", static_cast<uint8_t>(buffer[i]));
}

void main() {
  CCOMport com(biosComTable()[0], 12);
  const int8_t ab[] = {'a', 'b', 0};
  const int8_t empty[] = {0};
  for (;;) {
    const int key = getch();
    if (key == 27) return;
    if (key == 'g') {
      const int digit = getch() - '0';
      callGetString(com, digit == 0 ? 10 : digit);
    } else if (key == 'c') {
      int8_t ch;
      if (com.GetChar(&ch)) {
        printf("1 %x", static_cast<uint8_t>(ch));
      } else {
        printf("0");
      }
    } else if (key == 'p') {
      printf("%d", com.PutString(ab) ? 1 : 0);
    } else if (key == 'e') {
      printf("%d", com.PutString(empty) ? 1 : 0);
    }
    printf("\n");
  }
}

}  // namespace comport_driver

int main() { return platform::run(comport_driver::main); }
