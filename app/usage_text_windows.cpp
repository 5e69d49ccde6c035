/*
 * Supplies the usage text of the Windows build as one constant string, with the same signature as
 * its POSIX counterpart, so informationRequested needs no case for the system.
 */
#include "app/usage.h"

namespace przelicz {

const char* usageText() {
  // The text holds bare percent signs (%ERRORLEVEL%), so it must be written as data, as main does
  // with fwrite, and never passed as a printf format. The two forms of the Ctrl+C code are one
  // 32-bit value: 0xC000013A is 3221225786 unsigned, and less 4294967296 it reads as -1073741510.
  // Switches, formulas and the meanings of 0 and 1 match the POSIX text and should change together
  // with it.
  return "Usage: przelicz.exe [parameter] [//switch ...]\n"
         "\n"
         "Recalculates the sale prices of the price table AS.DBF in the current folder:\n"
         "for every record not marked deleted, CENAM = CENA_PZ x 1.1 and then\n"
         "CENA2M = CENAM x (1 + PODATEK0 / 100), rounded to two decimals. Run it in the\n"
         "folder of the tables; it opens AS.DBF for exclusive use. One parameter is\n"
         "accepted and ignored.\n"
         "\n"
         "Outcomes and ERRORLEVEL (%ERRORLEVEL% in a batch file, \"Last Run Result\" in\n"
         "Task Scheduler):\n"
         "  0      the prices were recalculated; or \"NIE brak as.dbf\" (no AS.DBF here) or\n"
         "         \"NIE ktos pracuje\" (another program has the table open): nothing changed\n"
         "  1      an error ended the run; the report is on the screen or the error output,\n"
         "         and in error.log\n"
         "  other  Windows ended the program before it had finished, for example\n"
         "         -1073741510 (0xC000013A) after Ctrl+C without the keyboard; a new run\n"
         "         completes the work\n"
         "\n"
         "Switches, on the command line or in TAVISOR (set TAVISOR=NOALERT): //INFO\n"
         "//BUILD //NOMOUSE //NOALERT //STDERR[:n].\n"
         "\n"
         "  przelicz.exe /? | --help | -h    this text\n"
         "  przelicz.exe --version | -V      the version\n"
         "\n"
         "The manual: PRZELICZ.TXT and READ-ME.TXT, beside przelicz.exe in its zip.\n";
}

}  // namespace przelicz
