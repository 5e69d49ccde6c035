#include "platform/system.h"

namespace przelicz {

std::string signalName(int sig) {
  switch (sig) {
#ifdef SIGHUP  // not on Windows, where no signal ends a run
    case SIGHUP:
      return "SIGHUP";
#endif
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(sig);
  }
}

}  // namespace przelicz
