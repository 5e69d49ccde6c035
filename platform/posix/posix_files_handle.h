// The file class of the POSIX file layer: a regular file's descriptor, taken over after its
// open with the share-mode guard.
#pragma once

#include "platform/files.h"
#include "platform/posix/posix_descriptor.h"

namespace przelicz::posix_files {

// What an open is for: using the file, or (create) cutting an existing file to 0 bytes.
enum class Purpose { Use, Cut };

// Takes over a descriptor opened with O_NONBLOCK: refuses what is not a regular file, and
// takes the share-mode guard (takeGuard). To cut the file, the guard includes the write lease
// (where the system gives one) while the file is cut, and only then; a file that somebody
// else has open is left whole. The descriptor is closed on failure.
OpenResult adoptDescriptor(Descriptor fd, bool readOnly, bool writable, FileShare share, bool lease,
                           Purpose purpose);

}  // namespace przelicz::posix_files
