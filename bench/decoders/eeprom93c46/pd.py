import sigrokdecode as srd

CS, SK, DI, DO = range(4)

# Annotation classes, in the order of `annotations`.
(A_DI_BIT, A_DO_BIT, A_DUMMY, A_START, A_OPCODE, A_ADDRESS, A_DATA_IN, A_DATA_OUT,
 A_INSTRUCTION, A_BUSY, A_READY, A_WARNING) = range(12)

OPCODES = {0b10: 'READ', 0b01: 'WRITE', 0b11: 'ERASE'}
# Opcode 00: the two high bits of the address field name the instruction.
EXTENDED = {0b11: 'EWEN', 0b00: 'EWDS', 0b01: 'WRAL', 0b10: 'ERAL'}
ADDRESSED = ('READ', 'WRITE', 'ERASE')
TAKES_DATA = ('WRITE', 'WRAL')
PROGRAMMING = ('WRITE', 'ERASE', 'WRAL', 'ERAL')

OPCODE_BITS, ADDRESS_BITS, WORD_BITS = 2, 6, 16


class Decoder(srd.Decoder):
    api_version = 3
    id = 'eeprom93c46'
    name = '93C46'
    longname = '93C46 serial EEPROM, 16-bit organisation'
    desc = 'Instructions, addresses and words of a 93C46 (64 x 16 bits) on its four lines.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['IC', 'Memory']
    channels = (
        {'id': 'cs', 'name': 'CS', 'desc': 'Chip select'},
        {'id': 'sk', 'name': 'SK', 'desc': 'Serial clock'},
        {'id': 'di', 'name': 'DI', 'desc': 'Data into the chip'},
        {'id': 'do', 'name': 'DO', 'desc': 'Data out of the chip'},
    )
    options = (
        {'id': 'writes', 'desc': 'Writing at the start of the trace', 'default': 'disabled',
         'values': ('disabled', 'enabled')},
    )
    annotations = (
        ('di-bit', 'DI bit'),
        ('do-bit', 'DO bit'),
        ('dummy', 'Dummy bit'),
        ('start', 'Start bit'),
        ('opcode', 'Opcode'),
        ('address', 'Address'),
        ('data-in', 'Word to the chip'),
        ('data-out', 'Word from the chip'),
        ('instruction', 'Instruction'),
        ('busy', 'Busy'),
        ('ready', 'Ready'),
        ('warning', 'Warning'),
    )
    annotation_rows = (
        ('di-bits', 'DI bits', (A_DI_BIT,)),
        ('do-bits', 'DO bits', (A_DO_BIT, A_DUMMY)),
        ('fields', 'Fields', (A_START, A_OPCODE, A_ADDRESS, A_DATA_IN, A_DATA_OUT)),
        ('instructions', 'Instructions', (A_INSTRUCTION,)),
        ('status', 'Ready/busy', (A_BUSY, A_READY)),
        ('warnings', 'Warnings', (A_WARNING,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.write_enabled = False
        self.phase = 'deselected'
        self.do = 1
        self.open = []          # annotations that end at the next bit boundary
        self.status_due = False  # a programming cycle began: the next selection shows it
        self.status = None       # (class, start) of the ready/busy shown now
        self.begin_frame(0)

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)
        self.write_enabled = self.options['writes'] == 'enabled'

    def begin_frame(self, ss):
        self.frame_ss = ss
        self.frame_busy = False
        self.name = None
        self.address = None
        self.bits = []     # (start, value) of the field being taken
        self.out_ss = None  # READ: where the DO bit on the line began
        self.out_index = -1  # READ: -1 for the dummy bit, else bits of the word so far

    def put_now(self, ss, es, cls, texts):
        self.put(ss, es, self.out_ann, [cls, texts])

    def put_open(self, ss, cls, texts):
        self.open.append((ss, cls, texts))

    def close_open(self, es):
        for ss, cls, texts in self.open:
            self.put_now(ss, es, cls, texts)
        self.open = []

    def warn(self, ss, es, text):
        self.put_now(ss, es, A_WARNING, [text])

    def field_value(self):
        value = 0
        for _, bit in self.bits:
            value = value << 1 | bit
        return value

    def summary(self, data=None):
        text = self.name
        if self.name in ADDRESSED:
            text += ' 0x%02x' % self.address
        if data is not None:
            text += ' 0x%04x' % data
        return text

    # Ready/busy on DO.
    def show_status(self, ss, do):
        cls = A_READY if do else A_BUSY
        if self.status and self.status[0] == cls:
            return
        self.end_status(ss)
        self.status = (cls, ss)

    def end_status(self, es):
        if not self.status:
            return
        cls, ss = self.status
        self.put_now(ss, es, cls, ['Ready', 'R'] if cls == A_READY else ['Busy', 'B'])
        if cls == A_READY:
            self.status_due = False
        self.status = None

    # Chip select.
    def cs_rose(self, ss, do):
        self.phase = 'waiting-start'
        if self.status_due:
            self.show_status(ss, do)

    def cs_fell(self, es):
        self.close_open(es)
        self.end_status(es)
        if self.phase == 'data-out':
            self.end_do_bit(es)
            if self.out_index > 0:
                self.warn(self.out_ss, es, 'READ cut short: %d of 16 bits' % self.out_index)
        elif self.phase in ('opcode', 'address'):
            self.warn(self.frame_ss, es, 'Incomplete frame: CS fell before the address')
        elif self.phase == 'data-in':
            self.put_now(self.frame_ss, es, A_INSTRUCTION, [self.summary()])
            self.warn(self.frame_ss, es, 'Ignored: ' + ('busy' if self.frame_busy else 'incomplete frame'))
        elif self.phase == 'armed':
            self.carry_out(es)
        self.phase = 'deselected'

    def carry_out(self, es):
        data = self.field_value() if self.name in TAKES_DATA else None
        self.put_now(self.frame_ss, es, A_INSTRUCTION, [self.summary(data)])
        if self.frame_busy:
            self.warn(self.frame_ss, es, 'Ignored: busy')
        elif not self.write_enabled:
            self.warn(self.frame_ss, es, 'Ignored: writing disabled')
        else:
            self.status_due = True

    # A rising SK with CS high.
    def sk_rose(self, ss, di):
        if self.phase == 'waiting-start':
            if di:
                self.start_bit(ss)
            return
        if self.phase in ('opcode', 'address', 'data-in'):
            self.close_open(ss)
            self.put_open(ss, A_DI_BIT, [str(di)])
            self.bits.append((ss, di))
            self.take_bit(ss)
        elif self.phase == 'data-out':
            self.close_open(ss)
            self.end_do_bit(ss)
            self.out_ss = ss

    def start_bit(self, ss):
        busy = self.status is not None and self.status[0] == A_BUSY
        self.end_status(ss)
        self.begin_frame(ss)
        self.frame_busy = busy
        self.phase = 'opcode'
        self.put_open(ss, A_DI_BIT, ['1'])
        self.put_open(ss, A_START, ['Start bit', 'Start', 'S'])

    def take_bit(self, ss):
        first = self.bits[0][0]
        if self.phase == 'opcode' and len(self.bits) == OPCODE_BITS:
            opcode = self.field_value()
            self.name = OPCODES.get(opcode)
            text = self.name if self.name else '00, named by the address'
            self.put_open(first, A_OPCODE, ['Opcode %s: %s' % (format(opcode, '02b'), text), format(opcode, '02b')])
            self.phase, self.bits = 'address', []
        elif self.phase == 'address' and len(self.bits) == ADDRESS_BITS:
            self.address = self.field_value()
            if self.name is None:
                self.name = EXTENDED[self.address >> 4]
                self.put_open(first, A_ADDRESS, ['%s field %s' % (self.name, format(self.address, '06b')), self.name])
            else:
                self.put_open(first, A_ADDRESS, ['Address 0x%02x' % self.address, '0x%02x' % self.address])
            self.bits = []
            self.address_complete(ss)
        elif self.phase == 'data-in' and len(self.bits) == WORD_BITS:
            word = self.field_value()
            self.put_open(first, A_DATA_IN, ['Word 0x%04x' % word, '0x%04x' % word])
            self.phase = 'armed'

    def address_complete(self, ss):
        if self.name in ('EWEN', 'EWDS'):
            self.put_open(self.frame_ss, A_INSTRUCTION, [self.summary()])
            if self.frame_busy:
                self.put_open(self.frame_ss, A_WARNING, ['Ignored: busy'])
            else:
                self.write_enabled = self.name == 'EWEN'
            self.phase = 'finished'
        elif self.name == 'READ':
            if self.frame_busy:
                self.put_open(self.frame_ss, A_INSTRUCTION, [self.summary()])
                self.put_open(self.frame_ss, A_WARNING, ['Ignored: busy'])
                self.phase = 'finished'
            else:
                self.phase = 'data-out'
                self.out_ss = ss
                self.word_bits = []
        elif self.name in TAKES_DATA:
            self.phase = 'data-in'
        else:
            self.phase = 'armed'

    # READ: the DO bit that began at out_ss ends at es with the level DO held.
    def end_do_bit(self, es):
        bit = self.do
        if self.out_index < 0:
            self.put_now(self.out_ss, es, A_DUMMY, ['Dummy bit %d' % bit, str(bit)])
            if bit:
                self.warn(self.out_ss, es, 'Dummy bit is 1: no chip answers')
            self.out_index = 0
            return
        self.put_now(self.out_ss, es, A_DO_BIT, [str(bit)])
        self.word_bits.append((self.out_ss, bit))
        self.out_index += 1
        if self.out_index < WORD_BITS:
            return
        word = 0
        for _, b in self.word_bits:
            word = word << 1 | b
        self.put_now(self.word_bits[0][0], es, A_DATA_OUT, ['Word 0x%04x' % word, '0x%04x' % word])
        self.put_now(self.frame_ss, es, A_INSTRUCTION, [self.summary(word)])
        # Sequential read: the next clocks shift out the following word.
        self.frame_ss = es
        self.address = (self.address + 1) % 64
        self.word_bits = []
        self.out_index = 0

    def decode(self):
        while True:
            pins = self.wait([{CS: 'e'}, {SK: 'e'}, {DO: 'e'}])
            cs, sk, di, do = pins
            now = self.samplenum
            # As the chip takes a write of its lines: chip select first, then the clock.
            if self.matched[0]:
                if cs:
                    self.cs_rose(now, do)
                else:
                    self.cs_fell(now)
            if self.matched[1] and sk and cs:
                self.sk_rose(now, di)
            if self.matched[2] and cs and self.status is not None:
                self.show_status(now, do)
            self.do = do
