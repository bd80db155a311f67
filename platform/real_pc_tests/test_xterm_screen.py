"""The test terminal's alternate screen, whatever pieces the bytes come in."""
import unittest

from xterm_screen import XtermScreen

SESSION = (b"before\r\n\x1b[?1049h\x1b[H\x1b[2Jprogram screen\x1b[25;1Hbottom row"
           b"\x1b[?1049llast screen\r\nsecond row\r\n")


class XtermScreenTest(unittest.TestCase):
    def test_alternate_screen_in_pieces_of_every_size(self):
        for size in range(1, len(SESSION) + 1):
            screen = XtermScreen(80, 25)
            for start in range(0, len(SESSION), size):
                screen.feed(SESSION[start:start + size])
            self.assertEqual(screen.display()[:3], ["before", "last screen", "second row"], size)
            self.assertEqual(screen.rows_since_left(), ["last screen", "second row"], size)

    def test_program_screen_shown_until_it_leaves(self):
        screen = XtermScreen(80, 25)
        screen.feed(SESSION[:SESSION.index(b"\x1b[?1049l")])
        self.assertEqual(screen.display()[0], "program screen")
        self.assertEqual(screen.display()[24], "bottom row")


if __name__ == "__main__":
    unittest.main()
