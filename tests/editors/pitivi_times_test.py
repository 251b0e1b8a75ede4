"""The times that veilwash's Pitivi plug-in reads from a field and shows in
it, against the nanoseconds they name. Runs with Pitivi's own Python
package on the path, in an X session (Pitivi's modules make cursors when
imported)."""
import unittest

import gi

for name, version in (("Gtk", "3.0"), ("Gst", "1.0"), ("GES", "1.0"),
                      ("GstController", "1.0"), ("Peas", "1.0")):
    gi.require_version(name, version)

import veilwash  # noqa: E402

SECOND = 1000000000


class ParseTime(unittest.TestCase):
    def test_times(self):
        cases = [
            ("1", SECOND), ("1.5", 1500000000), ("1,5", 1500000000), (".5", 500000000),
            ("1.", SECOND), (" 0.44 ", 440000000), ("0.000000001", 1),
            ("0:00:01.500", 1500000000), ("00:01.5", 1500000000), ("00:00:01", SECOND),
            ("1:02:03", 3723 * SECOND), ("0:59:59.999999999", 3600 * SECOND - 1),
            ("18446744073.709551615", 2**64 - 1),
        ]
        for text, nanos in cases:
            self.assertEqual(veilwash.parse_time(text), nanos, text)

    def test_refused(self):
        for text in ("", "abc", "1.2.3", "-1", "1e3", "0:61:00", "0:00:60", "1.0000000001",
                     "18446744073.709551616", "1 s", ":"):
            self.assertIsNone(veilwash.parse_time(text), text)


class FormatTime(unittest.TestCase):
    def test_seconds_with_as_many_digits_as_needed(self):
        cases = [(0, "0.00"), (SECOND, "1.00"), (440000000, "0.44"), (1520000000, "1.52"),
                 (1234567891, "1.234567891"), (1, "0.000000001"), (3723 * SECOND, "3723.00")]
        for nanos, text in cases:
            self.assertEqual(veilwash.format_time(nanos), text)
            self.assertEqual(veilwash.parse_time(text), nanos)


if __name__ == "__main__":
    unittest.main()
