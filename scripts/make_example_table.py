#!/usr/bin/env python3
"""Writes examples/AS.DBF, the example price table of the README (standard library only).

The product names are stored in code page 852, as the office's tables hold them, and the
table's language-driver byte says so (0x64).
"""
import datetime
import os
import struct

FIELDS = [  # name, type, length, decimals
    ("NAZWA", "C", 30, 0),
    ("CENA_PZ", "N", 10, 2),
    ("CENAM", "N", 10, 2),
    ("PODATEK0", "C", 2, 0),
    ("CENA2M", "N", 10, 2),
]

CODE_PAGE_852 = 0x64  # language-driver byte (header offset 29)

ITEMS = [  # name, purchase price, rate text, deleted
    ("Chleb zwykły", "2.35", "8", False),
    ("Bułka kajzerka", "0.45", "8", False),
    ("Mleko 3,2% 1l", "2.19", "5", False),
    ("Masło 200g", "5.99", "5", False),
    ("Kawa mielona 250g", "12.35", "22", False),
    ("Herbata ekspresowa", "4.80", "22", False),
    ("Cukier 1kg", "2.99", "22", True),
    ("Sól kamienna", "0.95", "22", False),
    ("Książka - atlas", "29.15", "5", False),
    ("Gazeta codzienna", "1.15", "8", False),
    ("Zeszyt A5 w kratkę", "1.50", "23", False),
    ("Długopis", "0.99", "23", False),
    ("Usługa medyczna", "150.00", "zw", False),
    ("Usługa pocztowa", "8.50", "zw", False),
    ("Eksport towaru", "1000.00", "0", False),
    ("Woda źródlana", "0.89", "8", True),
    ("Sok jabłkowy", "3.49", "8", False),
    ("Piwo jasne", "2.79", "23", False),
    ("Wino czerwone", "24.99", "23", False),
    ("Olej rzepakowy", "7.45", "5", False),
    ("Mąka pszenna", "2.15", "5", False),
    ("Jajka 10 szt.", "8.99", "5", True),
    ("Ser żółty", "19.90", "5", False),
    ("Szynka wędzona", "32.50", "5", False),
    ("Proszek do prania", "24.49", "23", False),
    ("Mydło", "2.09", "23", False),
    ("Pasta do zębów", "6.49", "23", False),
    ("Leki bez recepty", "12.80", "8", False),
    ("Bilet autobusowy", "3.40", "8", False),
    ("Kwiaty cięte", "10.25", "8", False),
    ("Nasiona", "0.25", "7", False),
    ("Stary cennik", "99.99", "22", True),
    ("Towar bez stawki", "13.59", "  ", False),
    ("Czasopismo Źródło", "8.18", "5", False),
]


def field_text(text, length):
    return text.rjust(length).encode("ascii")


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "examples", "AS.DBF")
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 2
    today = datetime.date(2026, 12, 1)
    data = bytearray(struct.pack("<BBBBIHH17xB2x", 0x03, today.year - 1900, today.month,
                                 today.day, len(ITEMS), header_length, record_length,
                                 CODE_PAGE_852))
    for name, kind, length, decimals in FIELDS:
        data += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), length, decimals)
    data += b"\x0d\x00"
    for name, price, rate, deleted in ITEMS:
        rec = b"*" if deleted else b" "
        assert len(name) <= 30, name
        rec += name.encode("cp852").ljust(30)
        # The prices of an older run stand in CENAM and CENA2M; the job replaces them.
        rec += field_text(price, 10)
        rec += field_text(price, 10)
        rec += rate.encode().ljust(2)
        rec += field_text(price, 10)
        assert len(rec) == record_length
        data += rec
    data += b"\x1a"
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
