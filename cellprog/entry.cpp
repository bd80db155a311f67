#include "cellprog/entry.h"

#include "cellprog/instructions.h"
#include "platform.h"

namespace cellprog {

using platform::clrscr;
using platform::discardPendingInput;
using platform::printf;
using platform::scanf;

// The heading says "read" for every address question, also for a write or an erase.
int8_t inputAdr() {
  int8_t correct;
  int16_t adres = 0;
  correct = 0;
  clrscr();
  while (correct == 0) {
    correct = 1;
    printf("Чтение ячейки\n");
    printf("Введите значение адреса в диапазоне 0..62 \n");
    const int stored = scanf("%d", &adres);
    if (stored < 0) return -1;
    if (stored == 0) discardPendingInput();
    if (stored == 0 || adres < 0 || adres > 62) {
      correct = 0;
      printf("Неверное значение адреса!!! \n");
      printf("Введите значение адреса в диапазоне 0..62 \n");
    }
  }
  return static_cast<int8_t>(adres);
}

// "c.c" is written in Latin letters.
int8_t inputData() {
  for (;;) {
    printf("\nВведите 2 байта в 16 c.c \n");
    const int stored = scanf("%x", &data);
    if (stored < 0) return 0;
    if (stored == 1) return 1;
    discardPendingInput();
  }
}

}  // namespace cellprog
