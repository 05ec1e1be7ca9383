#!/usr/bin/env python3
"""The harness's own reading of the data file, where it must agree with the program."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Failure, decode_cp1252, encode_cp1252, record, records  # noqa: E402


class CodePage(unittest.TestCase):
    def test_undefined_bytes_are_c1_controls(self):
        for byte in (0x81, 0x8D, 0x8F, 0x90, 0x9D):
            with self.subTest(byte=hex(byte)):
                self.assertEqual(decode_cp1252(bytes([byte])), chr(byte))

    def test_defined_bytes_as_windows_1252(self):
        self.assertEqual(decode_cp1252(b"\x80\x9f\xa0\xe9\xff"), "\u20ac\u0178\u00a0\u00e9\u00ff")

    def test_every_byte_round_trips(self):
        every = bytes(range(256))
        self.assertEqual(encode_cp1252(decode_cp1252(every)), every)

    def test_unstorable_character_is_a_failure(self):
        with self.assertRaises(Failure):
            encode_cp1252("\u0141ukasz")

    def test_record_with_undefined_byte_reads_back(self):
        text = "Zo\u00eb \x81\x9d"
        self.assertEqual(records(record(text, 729189.0)), [(text, 729189.0)])


if __name__ == "__main__":
    unittest.main()
