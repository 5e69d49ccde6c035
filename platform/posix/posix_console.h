#pragma once
#include "platform/console.h"
namespace przelicz {
class PosixConsole final : public Console {};
}  // namespace przelicz
