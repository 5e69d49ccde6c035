#!/usr/bin/python3
"""Where the instructions of a run of przelicz go, per record, by part.

    bench/instruction_breakdown.py BUILD_DIR [RECORDS]

Generates a table of RECORDS records (100,000 unless given) with BUILD_DIR/bench/make_as_table,
runs BUILD_DIR/przelicz on it under callgrind and prints the instructions per record of the
table, split by the source file each instruction was written in: code inlined into the passes
still counts where it was written, so the split does not move when the compiler inlines
differently. Instruction counts do not depend on the machine's load; wall time does, and it is
what przelicz_run_bench measures. Needs valgrind (callgrind and callgrind_annotate).
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The parts of a record's work, by the source files that do it; the first that matches counts.
PARTS = collections.OrderedDict([
    ('field decode (text to number)',
     r'value/parse_number|table/field_codec\.cpp|value/numeric_text|char_traits|basic_string'),
    ('arithmetic (*, /, +, ROUND)',
     r'value/(arithmetic|extended|rounding|decimal_rounding|powers_of_ten)'),
    ('field encode (number to text)', r'value/(field_text|eight_digits)|table/field_codec\.h'),
    ('values (make, copy, drop)', r'core/value'),
    ('traversal and field access',
     r'table/|core/(call_frames|process)|app/|screen/keyboard|stl_|/bits/|/bit:'),
])
REST = 'start-up, I/O calls, the rest'


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    records = int(sys.argv[2]) if len(sys.argv) == 3 else 100000
    for tool in ('valgrind', 'callgrind_annotate'):
        if not shutil.which(tool):
            sys.exit(f'{tool} is not installed (apt-get install valgrind)')
    with tempfile.TemporaryDirectory(prefix='przelicz-breakdown-') as folder:
        subprocess.run([os.path.join(build, 'bench', 'make_as_table'),
                        os.path.join(folder, 'AS.DBF'), str(records)],
                       check=True, stdout=subprocess.DEVNULL)
        out = os.path.join(folder, 'callgrind.out')
        subprocess.run(['valgrind', '--tool=callgrind', f'--callgrind-out-file={out}',
                        os.path.join(build, 'przelicz')],
                       cwd=folder, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listing = subprocess.run(['callgrind_annotate', '--inclusive=no', '--auto=no',
                                  '--threshold=100', out],
                                 check=True, capture_output=True, text=True).stdout
    sums = collections.Counter()
    total = 0
    for line in listing.splitlines():
        m = re.match(r'\s*([\d,]+) \([^)]*\)\s+(\S+?):', line)
        if not m or 'PROGRAM TOTALS' in line:
            continue
        count = int(m.group(1).replace(',', ''))
        total += count
        part = next((name for name, files in PARTS.items() if re.search(files, m.group(2))), REST)
        sums[part] += count
    print(f'instructions per record of a {records}-record table, both passes')
    for name in list(PARTS) + [REST]:
        print(f'  {name:32s} {sums[name] / records:7.0f}')
    print(f'  {"whole run":32s} {total / records:7.0f}')


if __name__ == '__main__':
    main()
