#pragma once
// Register offsets and bits of the 16550 UART.
#include <cstdint>

namespace bench::uart {

// Offsets from the base port.
inline constexpr int kRbrThrDll = 0;  // receive buffer / transmit holding / divisor latch low
inline constexpr int kIerDlm = 1;     // interrupt enable / divisor latch high
inline constexpr int kIirFcr = 2;     // interrupt identification (read) / FIFO control (write)
inline constexpr int kLcr = 3;        // line control
inline constexpr int kMcr = 4;        // modem control
inline constexpr int kLsr = 5;        // line status
inline constexpr int kMsr = 6;        // modem status
inline constexpr int kScr = 7;        // scratch

// Interrupt enable.
inline constexpr uint8_t kIerReceivedData = 0x01;
inline constexpr uint8_t kIerTransmitterEmpty = 0x02;
inline constexpr uint8_t kIerLineStatus = 0x04;
inline constexpr uint8_t kIerModemStatus = 0x08;
inline constexpr uint8_t kIerWritable = 0x0F;

// Interrupt identification: bit 0 clear when an interrupt is pending, bits 1-3
// its source, bits 6-7 set while the FIFOs are on.
inline constexpr uint8_t kIirNonePending = 0x01;
inline constexpr uint8_t kIirModemStatus = 0x00;
inline constexpr uint8_t kIirTransmitterEmpty = 0x02;
inline constexpr uint8_t kIirReceivedData = 0x04;
inline constexpr uint8_t kIirLineStatus = 0x06;
inline constexpr uint8_t kIirCharacterTimeout = 0x0C;
inline constexpr uint8_t kIirSourceMask = 0x0F;
inline constexpr uint8_t kIirFifosOn = 0xC0;

// FIFO control.
inline constexpr uint8_t kFcrEnable = 0x01;
inline constexpr uint8_t kFcrClearReceive = 0x02;
inline constexpr uint8_t kFcrClearTransmit = 0x04;
inline constexpr uint8_t kFcrDmaMode = 0x08;
inline constexpr int kFcrTriggerShift = 6;

// Line control.
inline constexpr uint8_t kLcrWordLength = 0x03;  // 5 + value data bits
inline constexpr uint8_t kLcrStopBits = 0x04;    // 2 stop bits (1.5 with 5 data bits)
inline constexpr uint8_t kLcrParityEnable = 0x08;
inline constexpr uint8_t kLcrEvenParity = 0x10;
inline constexpr uint8_t kLcrStickParity = 0x20;
inline constexpr uint8_t kLcrBreak = 0x40;
inline constexpr uint8_t kLcrDlab = 0x80;

// Modem control; bits 5-7 do not exist and read 0.
inline constexpr uint8_t kMcrDtr = 0x01;
inline constexpr uint8_t kMcrRts = 0x02;
inline constexpr uint8_t kMcrOut1 = 0x04;
inline constexpr uint8_t kMcrOut2 = 0x08;
inline constexpr uint8_t kMcrLoopback = 0x10;
inline constexpr uint8_t kMcrWritable = 0x1F;

// Line status.
inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrOverrun = 0x02;
inline constexpr uint8_t kLsrParityError = 0x04;
inline constexpr uint8_t kLsrFramingError = 0x08;
inline constexpr uint8_t kLsrBreak = 0x10;
inline constexpr uint8_t kLsrHoldingEmpty = 0x20;      // THRE
inline constexpr uint8_t kLsrTransmitterEmpty = 0x40;  // TEMT
inline constexpr uint8_t kLsrErrorInFifo = 0x80;
inline constexpr uint8_t kLsrLineErrors = kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

// Modem status: deltas in bits 0-3, input levels in bits 4-7.
inline constexpr uint8_t kMsrDeltaCts = 0x01;
inline constexpr uint8_t kMsrDeltaDsr = 0x02;
inline constexpr uint8_t kMsrTrailingRi = 0x04;
inline constexpr uint8_t kMsrDeltaDcd = 0x08;
inline constexpr uint8_t kMsrCts = 0x10;
inline constexpr uint8_t kMsrDsr = 0x20;
inline constexpr uint8_t kMsrRi = 0x40;
inline constexpr uint8_t kMsrDcd = 0x80;

}  // namespace bench::uart
