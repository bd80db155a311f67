#pragma once
// The questions for a cell address and a data word, asked on the console
// until the answer is a number. Text that is not a number is dropped with the
// rest of its line and the question is asked again.
//
//   inputAdr()   a decimal address from 0 to 62, or -1 when the keyboard input has ended
//   inputData()  a hexadecimal word into data (its low 16 bits); 0 when the input has ended
#include <cstdint>

namespace cellprog {

int8_t inputAdr();
int8_t inputData();

}  // namespace cellprog
