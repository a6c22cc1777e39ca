#!/usr/bin/python3
"""Writes the container test fixtures of tests/stvcc/container/TwsFixtures.

For every container document <name>.json it writes the three stored forms the reader accepts:
  <name>.tws       open JSON text, padded with spaces to whole 16-byte blocks
  <name>.qbjs.tws  Qt Binary JSON, written by Qt itself
  <name>.enc.tws   the open text enciphered with XTEA3 under TEST_KEY_HEX
For qbjs_values.json (a document of every value kind) it writes qbjs_values.qbjs and
qbjs_values.expected.json, the JSON value the reader must return for it.

Run with Debian's own interpreter, where python3-pyqt5 installs:
  apt-get install python3-pyqt5 && /usr/bin/python3 tools/tws_fixtures.py
The output is committed, so the tests themselves need no Qt.
"""
import json
import math
import struct
import sys
from pathlib import Path

from PyQt5.QtCore import QByteArray, QJsonDocument

FIXTURES = Path(__file__).resolve().parent.parent / "tests" / "stvcc" / "container" / "TwsFixtures"
TEST_KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
MASK = 0xFFFFFFFF
DELTA = 0x9E3779B9


def rol(value, count):
    count &= 31
    return ((value << count) | (value >> (32 - count))) & MASK if count else value


def xtea3_encipher_block(block, key_words):
    a, b, c, d = struct.unpack("<4I", block)
    k = key_words
    a, b, c, d = (a + k[0]) & MASK, (b + k[1]) & MASK, (c + k[2]) & MASK, (d + k[3]) & MASK

    def f(x, y, s, j):
        return ((((x << 4) & MASK) + rol(k[4 + j], x)) ^ ((y + s) & MASK) ^ (((x >> 5) + rol(k[j], x >> 27)) & MASK)) & MASK

    s = 0
    for _ in range(32):
        a = (a + f(b, d, s, s % 4)) & MASK
        s = (s + DELTA) & MASK
        c = (c + f(d, b, s, (s >> 11) % 4)) & MASK
        a, b, c, d = b, c, d, a
    return struct.pack("<4I", a ^ k[4], b ^ k[5], c ^ k[6], d ^ k[7])


def encipher(data, key_hex):
    key_words = struct.unpack("<8I", bytes.fromhex(key_hex))
    assert len(data) % 16 == 0
    return b"".join(xtea3_encipher_block(data[i:i + 16], key_words) for i in range(0, len(data), 16))


def open_text(document):
    text = json.dumps(document, indent=2, ensure_ascii=False).encode("utf-8")
    return text + b" " * (-len(text) % 16)


def qt_binary(text):
    document = QJsonDocument.fromJson(QByteArray(text))
    assert not document.isNull(), "Qt could not read the fixture"
    return bytes(document.toBinaryData())


def reader_view(value):
    """The value as the reader returns it: whole doubles within 32 bits are integers."""
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        number = float(value)
        if math.isfinite(number) and number == math.trunc(number) and -2**31 <= number <= 2**31 - 1:
            return int(number)
        return number
    if isinstance(value, list):
        return [reader_view(item) for item in value]
    return {key: reader_view(item) for key, item in value.items()}


def main():
    for source in sorted(FIXTURES.glob("*.json")):
        if source.name.endswith(".expected.json"):
            continue
        raw = source.read_bytes()
        document = json.loads(raw)
        if source.stem == "qbjs_values":
            (FIXTURES / "qbjs_values.qbjs").write_bytes(qt_binary(raw))
            expected = json.dumps(reader_view(document), indent=2, ensure_ascii=False)
            (FIXTURES / "qbjs_values.expected.json").write_text(expected + "\n", encoding="utf-8")
            continue
        text = open_text(document)
        (FIXTURES / (source.stem + ".tws")).write_bytes(text)
        (FIXTURES / (source.stem + ".qbjs.tws")).write_bytes(qt_binary(raw))
        (FIXTURES / (source.stem + ".enc.tws")).write_bytes(encipher(text, TEST_KEY_HEX))
    return 0


if __name__ == "__main__":
    sys.exit(main())
