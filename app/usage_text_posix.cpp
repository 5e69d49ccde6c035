/*
 * Supplies the usage text of the POSIX build as one constant string, which informationRequested
 * copies before main prints it.
 */
#include "app/usage.h"

namespace przelicz {

const char* usageText() {
  // The adjacent literals join into one string of static storage, so the pointer stays valid for
  // the whole run and nobody frees it. Each line needs its own \n. The formulas repeat those of
  // recalculatePrices and stand in the Windows text too, so a change to the calculation has to
  // reach all three. The signal codes follow 128+n: SIGTERM is 15, giving 143, and SIGHUP is 1,
  // giving 129.
  return "Usage: przelicz [parameter] [//switch ...]\n"
         "\n"
         "Recalculates the sale prices of the price table AS.DBF in the current folder:\n"
         "for every record not marked deleted, CENAM = CENA_PZ x 1.1 and then\n"
         "CENA2M = CENAM x (1 + PODATEK0 / 100), rounded to two decimals. Run it in the\n"
         "folder of the tables; it opens AS.DBF for exclusive use. One parameter is\n"
         "accepted and ignored.\n"
         "\n"
         "Outcomes and exit codes:\n"
         "  0      the prices were recalculated; or \"NIE brak as.dbf\" (no AS.DBF here) or\n"
         "         \"NIE ktos pracuje\" (another program has the table open): nothing changed\n"
         "  1      an error ended the run; the report is on the screen or standard error,\n"
         "         and in error.log\n"
         "  128+n  on Linux, ended by signal n (143 SIGTERM, 129 SIGHUP): the table is\n"
         "         closed; a new run completes the work\n"
         "\n"
         "Switches, on the command line or in TAVISOR: //INFO //BUILD //NOMOUSE //NOALERT\n"
         "//STDERR[:n].\n"
         "\n"
         "  przelicz --help | -h | /?    this text\n"
         "  przelicz --version | -V      the version\n"
         "\n"
         "The manual: man przelicz (PRZELICZ.TXT beside przelicz.exe on Windows).\n";
}

}  // namespace przelicz
