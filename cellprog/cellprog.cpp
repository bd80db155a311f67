// Reads, writes and erases the cells of a 93C46 serial EEPROM wired to LPT1,
// one menu key per chip instruction.
#include "cellprog/cellprog.h"

#include "cellprog/entry.h"
#include "cellprog/instructions.h"
#include "cellprog/menu.h"
#include "platform.h"

namespace cellprog {

using platform::getch;
using platform::kEndOfInput;
using platform::outportb;
using platform::printf;

void main() {
  int8_t key;
  int8_t cellAdr;

  title();
  key = 0;
  outportb(0x378, 0x18);  // CS, SK and DI low; bits 3 and 4 high
  ewen();
  enableWrite = 1;
  while (key != 27) {
    statusLine();
    const int code = getch();
    if (code == kEndOfInput) return;
    key = static_cast<int8_t>(code);
    switch (key) {
      case '1':
        cellAdr = inputAdr();
        if (cellAdr < 0) return;
        readCell(cellAdr);
        printf("\nДанные по указанному адресу->%04x", data);
        break;
      case '2':
        cellAdr = inputAdr();
        if (cellAdr < 0 || !inputData()) return;
        writeCell(cellAdr, data);
        break;
      case '3':
        if (!inputData()) return;
        wral(data);
        break;
      case '4':
        cellAdr = inputAdr();
        if (cellAdr < 0) return;
        erase(static_cast<uint8_t>(cellAdr));
        break;
      case '5': eral(); break;
      case '6':
        ewen();
        enableWrite = 1;
        break;
      case '7':
        ewds();
        enableWrite = 0;
        break;
    }
    if (key != 27) {
      printf("\nОперация выполнена. Нажимай аникей...\n");
      if (getch() == kEndOfInput) return;  // the answering key itself is discarded
    }
    title();
  }
}

}  // namespace cellprog
