'''
The 93C46 serial EEPROM in 16-bit organisation (64 words), read from its
four lines CS, SK, DI and DO as the chip reads them.

While CS is high the chip takes DI at each rising SK. The first rising SK
with DI high is the start bit (rising edges with DI low before it are
ignored); then come two opcode bits and six address bits, most significant
first. Opcode 10 is READ, 01 WRITE, 11 ERASE; with opcode 00 the two high
address bits name the instruction: 11 EWEN, 00 EWDS, 01 WRAL, 10 ERAL.
WRITE and WRAL take 16 data bits, bit 15 first. READ answers on DO with a
dummy 0 after the last address bit and then the word, bit 15 first, a bit
per rising SK; further clocks read the following words. WRITE, ERASE, WRAL
and ERAL act when CS falls; the next time CS is high DO shows the
programming cycle: low while busy, high once ready.

Each DO bit is the level DO holds before the next rising SK (or CS falling).
The decoder tracks EWEN and EWDS and names the instructions the chip
ignores: writing disabled (the chip powers up so; see the option 'writes'),
busy (a start bit while DO showed busy) and incomplete frames.
'''

from .pd import Decoder
