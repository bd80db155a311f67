'''
Clocked 11-bit frames on two lines, as lptrecv receives them on the printer
port: a clock line and a data line. Each bit is the level of the data line
when the clock rises after being low; a sender puts it on the line as the
clock falls. A frame is a start bit 0, eight data bits least significant
first, a parity bit that makes the ones among data and parity odd, and a stop
bit 1.

Frames are found as the receiver finds them, with nothing but the clock to go
by: each attempt takes the next clock cycle as its start bit. A start bit of
1 is a "Start Bit Error" of one cycle; a parity bit that makes the count even
is a "Parity Error" after ten cycles, whose stop bit then starts the next
attempt; a stop bit of 0 is a "Stop Bit Error" after eleven cycles.
'''

from .pd import Decoder
