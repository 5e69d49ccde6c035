// The work-area registry: every open table of the process, by work-area number and alias.
#pragma once

namespace przelicz {

class WorkAreaRegistry {
 public:
  WorkAreaRegistry() = default;
};

}  // namespace przelicz
