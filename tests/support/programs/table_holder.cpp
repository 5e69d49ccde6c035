// table_holder PATH shared|exclusive [OFFSET LENGTH]
//
// Another program that uses a table: it opens PATH for reading and writing through the
// machine's own platform with the share mode given, optionally locks LENGTH bytes from
// OFFSET exclusively, says "holding" (or "refused CODE") on one line of its standard output,
// and keeps the file until its standard input ends or it is killed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/native.h"

int main(int argc, char** argv) {
  using namespace przelicz;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: table_holder PATH shared|exclusive [OFFSET LENGTH]\n");
    return 2;
  }
  FileShare share = std::string(argv[2]) == "exclusive" ? FileShare::Exclusive : FileShare::Shared;
  OpenResult held = nativePlatform().files.open(argv[1], FileAccess::ReadWrite, share);
  int error = held.error;
  if (held.file && argc == 5) {
    error =
        held.file->lock(std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10),
                        LockKind::Exclusive, LockWait::FailAtOnce);
  }
  if (error == 0) {
    std::printf("holding\n");
  } else {
    std::printf("refused %d\n", error);
  }
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
