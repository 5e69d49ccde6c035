#pragma once
#include "platform/files.h"
namespace przelicz {
class PosixFileSystem final : public FileSystem {};
}  // namespace przelicz
