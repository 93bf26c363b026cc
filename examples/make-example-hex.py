#!/usr/bin/env python3
"""Writes examples/firmware.hex, the demo image for the Quarnel demo board.

The image is deterministic: flash pages 0 and 1 in full, part of page 2 and a
few bytes in page 200 (so that the empty pages between are skipped), and
40 EEPROM bytes at 0x00810000 (EEPROM pages 0 and 1), reached through an
extended linear address record (type 4). Run it again after a change:
    python3 examples/make-example-hex.py
"""
import os

FLASH_PAGE = 256
EEPROM_BASE = 0x00810000


def record(kind, address, data=b""):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + data
    checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes([checksum])).hex().upper()


def data_records(base, data):
    """Type-0 records of at most 16 bytes, with a type-4 record whenever the upper 16 bits change."""
    lines, upper = [], None
    for offset in range(0, len(data), 16):
        address = base + offset
        if address >> 16 != upper:
            upper = address >> 16
            lines.append(record(4, 0, bytes([upper >> 8, upper & 0xFF])))
        lines.append(record(0, address & 0xFFFF, data[offset:offset + 16]))
    return lines


def pattern(length, seed):
    """Bytes from a small linear congruential generator; never a whole page of 0xFF."""
    out, x = bytearray(), seed
    for _ in range(length):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


def main():
    banner = b"Quarnel demo firmware 1.0\x00"
    flash_start = banner + pattern(2 * FLASH_PAGE + 100 - len(banner), 1)
    late_page = pattern(48, 2)
    eeprom = b"QDB-1 settings\x00\x01" + pattern(24, 3)

    lines = []
    lines += data_records(0x0000, flash_start)
    lines += data_records(200 * FLASH_PAGE + 16, late_page)
    lines += data_records(EEPROM_BASE, eeprom)
    lines.append(record(1, 0))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firmware.hex")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
