"""Writes a few small, valid inputs for table_open_fuzzer into the folder given."""
import os
import struct
import sys


def table(version, fields, records, flags28=0):
    header_length = 32 + 32 * len(fields) + 2
    record_length = 1 + sum(f[2] for f in fields)
    out = bytearray(32)
    out[0] = version
    out[1:4] = bytes([124, 5, 17])
    out[4:8] = struct.pack("<I", len(records))
    out[8:10] = struct.pack("<H", header_length)
    out[10:12] = struct.pack("<H", min(record_length, 0xFFFF))
    out[28] = flags28
    for name, kind, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode()
        d[11] = ord(kind)
        d[16] = length & 0xFF
        d[17] = (length >> 8) if kind == "C" else decimals
        out += d
    out += b"\x0d\x00"
    for flag, values in records:
        out += flag
        for (_, _, length, _), v in zip(fields, values):
            out += v.ljust(length, b" ")[:length]
    return bytes(out + b"\x1a")


def memo(next_free, texts):
    out = bytearray(512)
    out[0:4] = struct.pack("<I", next_free)
    for block, text in texts:
        out = out.ljust(block * 512, b"\0")
        out[block * 512:block * 512 + len(text) + 1] = text + b"\x1a"
    return bytes(out.ljust((len(out) + 511) // 512 * 512, b"\0"))


def padded(dbf, header_length, record_length, count, pad):
    """The records of `dbf` with `pad` after each, and the header's record length saying so."""
    out = bytearray(dbf[:header_length])
    out[10:12] = struct.pack("<H", record_length + len(pad))
    for n in range(count):
        at = header_length + n * record_length
        out += dbf[at:at + record_length] + pad
    return bytes(out + b"\x1a")


def sample(mode, dbf, dbt=b""):
    return bytes([mode]) + struct.pack("<H", len(dbf)) + dbf + dbt


def creation(repeat, entries):
    """A field list for the creation path: (type, length, decimals, name byte) each."""
    out = bytearray([0x20, repeat])
    for kind, length, decimals, name in entries:
        out += kind.encode() + struct.pack("<H", length) + bytes([decimals, ord(name)])
    return bytes(out)


prices = [("NAZWA", "C", 10, 0), ("CENA_PZ", "N", 10, 2), ("PODATEK0", "C", 2, 0)]
seeds = {
    "plain": sample(2, table(0x03, prices, [(b" ", [b"one", b"     12.35", b"22"]),
                                           (b"*", [b"two", b"      0.95", b"zw"])])),
    "kinds": sample(1, table(0x30, [("D", "D", 8, 0), ("L", "L", 1, 0), ("I", "I", 4, 0),
                                    ("B", "B", 8, 2), ("S", "2", 2, 0), ("T", "D", 3, 0)],
                             [(b"E", [b"20240517", b"T", b"\x01\x02\x03\x04",
                                      b"\x00" * 8, b"\xff\xff", b"\x59\x67\x25"])])),
    "memo": sample(0, table(0x83, [("ID", "C", 2, 0), ("NOTE", "M", 10, 0)],
                            [(b" ", [b"a", b"         1"]), (b" ", [b"b", b"          "])]),
                   memo(2, [(1, b"memo text")])),
    "memo-append": sample(0x40 | 1, table(0x83, [("ID", "C", 2, 0), ("NOTE", "M", 10, 0)],
                                          [(b" ", [b"a", b"4294967297"]),
                                           (b" ", [b"b", b"         1"])]),
                          memo(2, [(1, b"memo text")])),
    "wide-append": sample(0x40, table(0x03, [("A", "C", 65535, 0), ("B", "C", 65535, 0),
                                             ("C", "C", 65535, 0)], [])),
    "create": creation(0, [("C", 300, 0, "C"), ("N", 10, 2, "N"), ("D", 8, 0, "D"),
                           ("L", 1, 0, "L"), ("M", 10, 0, "M"), ("I", 2, 0, "I"),
                           ("B", 8, 3, "B"), ("D", 3, 0, "T"), ("M", 4, 0, "Q")]),
    "create-many": creation(255, [("C", 1, 0, "F"), ("L", 1, 0, "G"), ("N", 3, 0, "H"),
                                  ("D", 8, 0, "J"), ("I", 1, 0, "K"), ("C", 2, 0, "P"),
                                  ("N", 4, 1, "R"), ("L", 1, 0, "S")]),
}
memo_fields = [("ID", "C", 2, 0), ("NOTE", "M", 10, 0)]
# Records naming blocks 1 to 6, a header saying block 2 is free, and block 6 run to the end
# of the file without its end mark.
damaged = memo(2, [(n, b"text %d" % n) for n in range(1, 6)]) + b"tail" * 20
seeds["memo-damaged"] = sample(0, table(0x83, memo_fields,
                                        [(b" ", [b"%d" % n, b"%10d" % n]) for n in range(1, 7)]),
                               damaged)
# Longer than 4096 bytes: texts of one to three blocks for forty records.
long_texts, block = [], 1
for n in range(40):
    text = bytes([0x41 + n % 26]) * (100 + 37 * n)
    long_texts.append((block, text))
    block += len(text) // 512 + 1
seeds["memo-long"] = sample(1, table(0x83, memo_fields,
                                     [(b" ", [b"%d" % n, b"%10d" % b]) for n, (b, _) in
                                      enumerate(long_texts)]),
                            memo(block, long_texts))
# Records 1 and 2 naming one block; and record 3's text at block 1 without its end mark,
# running on into block 2, which record 1 names and gets a short text for first.
seeds["memo-shared"] = sample(0, table(0x83, memo_fields,
                                       [(b" ", [b"%d" % n, b"%10d" % b])
                                        for n, b in enumerate([1, 1, 2, 3])]),
                              memo(3, [(1, b"one"), (2, b"two")]))
run_on = bytearray(memo(4, [(2, b"two"), (3, b"three")]))
run_on[512:1024] = b"a" * 512
seeds["memo-run-on"] = sample(0, table(0x83, memo_fields,
                                       [(b" ", [b"%d" % n, b"%10d" % b])
                                        for n, b in enumerate([2, 3, 1])]),
                              bytes(run_on))
# A next-free number far past the end of a 1 KiB memo file, and more memo fields than the
# fuzz target follows: the writes past those it follows once asked for hundreds of GiB.
seeds["memo-far-free"] = sample(0, table(0x83, memo_fields,
                                         [(b" ", [b"%d" % (n % 100), b" " * 10])
                                          for n in range(300)]),
                                memo(0x65656566, [(1, b"memo text")]))
plain = table(0x03, prices, [(b" ", [b"r%d" % n, b"%10.2f" % (n + 0.5), b"22"]) for n in range(5)])
seeds["padded"] = sample(2, padded(plain, 32 + 32 * 3 + 2, 1 + 10 + 10 + 2, 5, b"\x01\xfe"))
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], "seed-" + name), "wb") as f:
        f.write(data)
