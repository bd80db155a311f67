/*
 * Declares the clock wait, the data sample and the endless receive loop.
 */
#pragma once
#include <cstdint>

namespace lptrecv {

void waitc(int8_t c);
int8_t readData();
void main();

}  // namespace lptrecv
