#!/usr/bin/python3
"""Runs one test case (module.Class.method) and exits 0 when it passed,
77 when it was skipped (ctest shows it as skipped, with the reason) and 1
when it failed."""
import sys
import unittest

SKIPPED = 77


def main():
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if result.skipped and len(result.skipped) == result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main())
