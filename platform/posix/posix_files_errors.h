// The one place where errno becomes the OsCode that the layers above see.
#pragma once

namespace przelicz::posix_files {

// What a failing call was doing: EIO reads as a read or a write fault accordingly.
enum class Io { Other, Read, Write };

int osCodeFromErrno(int error, Io io = Io::Other);

// The errors of an open of a name's last part; every such open carries O_NONBLOCK, so a
// regular file refused with EWOULDBLOCK met another program's write lease: the file is in use.
int lastPartOpenCode(int error);

}  // namespace przelicz::posix_files
