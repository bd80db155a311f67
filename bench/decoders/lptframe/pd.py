import sigrokdecode as srd

CLK, DATA = range(2)

# Annotation classes, in the order of `annotations`.
(A_BIT, A_START, A_DATA, A_PARITY, A_STOP, A_BYTE, A_START_ERROR, A_PARITY_ERROR,
 A_STOP_ERROR) = range(9)

DATA_BITS = 8


class Decoder(srd.Decoder):
    api_version = 3
    id = 'lptframe'
    name = 'LPT frames'
    longname = 'Clocked 11-bit frames (lptrecv)'
    desc = 'Start bit, 8 data bits, odd parity and stop bit, a bit per clock cycle.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Embedded/industrial']
    channels = (
        {'id': 'clk', 'name': 'CLK', 'desc': 'Clock: a bit is taken as it rises'},
        {'id': 'data', 'name': 'DATA', 'desc': 'Data'},
    )
    annotations = (
        ('bit', 'Bit'),
        ('start', 'Start bit'),
        ('data', 'Data bits'),
        ('parity', 'Parity bit'),
        ('stop', 'Stop bit'),
        ('byte', 'Byte'),
        ('start-error', 'Start bit error'),
        ('parity-error', 'Parity error'),
        ('stop-error', 'Stop bit error'),
    )
    annotation_rows = (
        ('bits', 'Bits', (A_BIT,)),
        ('fields', 'Fields', (A_START, A_DATA, A_PARITY, A_STOP)),
        ('frames', 'Frames', (A_BYTE, A_START_ERROR, A_PARITY_ERROR, A_STOP_ERROR)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.cycles = []  # (start, end, bit) of the attempt so far

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def put_span(self, ss, es, cls, texts):
        self.put(ss, es, self.out_ann, [cls, texts])

    def byte(self):
        value = 0
        for i, (_, _, bit) in enumerate(self.cycles[1:1 + DATA_BITS]):
            value |= bit << i
        return value

    # The attempt's cycles so far end with the bit of cycle (ss, es).
    def take(self, ss, es, bit):
        self.put_span(ss, es, A_BIT, [str(bit)])
        self.cycles.append((ss, es, bit))
        n = len(self.cycles)
        first = self.cycles[0][0]
        if n == 1:
            if bit:
                self.put_span(ss, es, A_START_ERROR, ['Start Bit Error', 'Start', 'S'])
                self.cycles = []
            else:
                self.put_span(ss, es, A_START, ['Start bit', 'Start', 'S'])
        elif n == 1 + DATA_BITS:
            value = self.byte()
            self.put_span(self.cycles[1][0], es, A_DATA, ['Data 0x%02x' % value, '%02x' % value])
        elif n == 2 + DATA_BITS:
            ones = sum(b for _, _, b in self.cycles[1:])
            if ones % 2 == 0:
                self.put_span(ss, es, A_PARITY, ['Parity bit %d: even' % bit, 'P'])
                self.put_span(first, es, A_PARITY_ERROR,
                              ['Parity Error, data 0x%02x' % self.byte(), 'Parity Error', 'P'])
                self.cycles = []
            else:
                self.put_span(ss, es, A_PARITY, ['Parity bit %d' % bit, 'P'])
        elif n == 3 + DATA_BITS:
            value = self.byte()
            if bit:
                self.put_span(ss, es, A_STOP, ['Stop bit', 'Stop', 'T'])
                self.put_span(first, es, A_BYTE, ['0x%02x' % value, '%02x' % value])
            else:
                self.put_span(ss, es, A_STOP, ['Stop bit 0', 'Stop', 'T'])
                self.put_span(first, es, A_STOP_ERROR,
                              ['Stop Bit Error, data 0x%02x' % value, 'Stop Bit Error', 'E'])
            self.cycles = []

    def decode(self):
        # A cycle is the clock low, then high; a trace that starts with the
        # clock low starts within a cycle.
        _, bit = self.wait([{CLK: 'f'}, {CLK: 'r'}])
        if self.matched[0]:
            fall = self.samplenum
            _, bit = self.wait({CLK: 'r'})
        else:
            fall = 0
        while True:
            # The cycle ends as the clock falls again or, when the sender goes
            # idle, as long after the rise as the clock was low.
            self.wait([{CLK: 'f'}, {'skip': max(self.samplenum - fall, 1)}])
            self.take(fall, self.samplenum, bit)
            if not self.matched[0]:
                self.wait({CLK: 'f'})
            fall = self.samplenum
            _, bit = self.wait({CLK: 'r'})
