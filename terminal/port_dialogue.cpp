/*
 * Numbers the nonzero words of the BIOS COM table from 1, checks the typed number against that
 * numbering, and returns the word's address with the divisor for the chosen speed. A rejected
 * answer leaves through DoExit, which does not return, so the code after each check can index its
 * arrays directly.
 */
#include "terminal/port_dialogue.h"

#include "platform.h"

namespace terminal {

using platform::biosComTable;
using platform::clrscr;
using platform::cprintf;
using platform::exit;
using platform::getch;
using platform::printf;
using platform::scanf;

PortChoice choosePortAndSpeed() {
  const uint16_t* PortAddr = biosComTable();
  int16_t j = 1;
  const uint16_t* Addrs[4] = {};
  uint16_t PortIndex;
  uint16_t iChoose;
  const uint32_t Speed[9] = {115200, 57600, 38400, 19200, 9600, 7200, 4800, 3600, 2400};
  // Parallel to Speed, each entry being 115200 / speed: answer 5 picks 9600 and 12.
  const int8_t Dividers[9] = {1, 2, 3, 6, 12, 16, 24, 32, 48};

  clrscr();
  for (int16_t i = 0; i < 4; i++, PortAddr++) {
    if (*PortAddr != 0) {
      printf("COM%d at %x\t", j, *PortAddr);
      // Indexed by present port, not slot: for 0, 2f8, 0, 0 the second word lands in Addrs[0].
      Addrs[j - 1] = PortAddr;
      j++;
    }
  }
  printf("\n");
  printf("Выберите используемый порт:\n");
  // An answer that is not a number, or no answer at all, counts as out of range.
  if (scanf("%u", &PortIndex) != 1 || PortIndex < 1 || PortIndex > 4 || PortIndex >= j || *Addrs[PortIndex - 1] == 0) {
    printf("Неверный номер порта!!!\n");
    DoExit();
  }

  printf("Выберите скорость порта:\n");
  for (uint16_t i = 0; i < 9; i++) printf("%u - %lu\n", i + 1, Speed[i]);
  if (scanf("%u", &iChoose) != 1 || iChoose < 1 || iChoose > 9) {
    printf("Ошибка при выборе скорости!!!\n");
    DoExit();
  }

  clrscr();
  cprintf("COM%u speed %lu", PortIndex, Speed[iChoose - 1]);
  return {Addrs[PortIndex - 1], Dividers[iChoose - 1]};
}

void DoExit() {
  clrscr();
  cprintf("Для выхода нажмите любую клавишу...\n");
  getch();
  exit(0);
}

}  // namespace terminal
