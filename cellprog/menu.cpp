#include "cellprog/menu.h"

#include "platform.h"

static_assert("Ч"[0] == static_cast<char>(0x97), "cellprog's text must be compiled to code page 866");

namespace cellprog {

using platform::clrscr;
using platform::gotoxy;
using platform::printf;

int8_t enableWrite;

void title() {
  clrscr();
  printf("    Работа с Flash-памятью\n\n");
  printf("l - Чтение ячейки\n");  // a Latin l, although the key is the digit 1
  printf("2 - Запись ячейки\n");
  printf("3 - Запись во все ячейки\n");
  printf("4 - Стирание ячейки\n");
  printf("5 - Стирание всех ячеек\n");
  printf("6 - Разрешение записи и стирания\n");
  printf("7 - Запрет записи и стирания\n");
  gotoxy(1, 25);
  printf("Для выхода нажмите  Esc");
}

// Both texts are 28 characters, so either covers the other.
void statusLine() {
  gotoxy(50, 25);
  if (enableWrite == 1) printf("Запись и стирание разрешены ");
  else printf("Запись и стирание запрещены ");
}

}  // namespace cellprog
