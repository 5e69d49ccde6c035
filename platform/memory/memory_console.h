#pragma once
#include "platform/console.h"
namespace przelicz {
class MemoryConsole final : public Console {};
}  // namespace przelicz
