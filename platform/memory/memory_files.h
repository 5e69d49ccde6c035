#pragma once
#include "platform/files.h"
namespace przelicz {
class MemoryFileSystem final : public FileSystem {};
}  // namespace przelicz
