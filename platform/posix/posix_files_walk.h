// The name walk of the POSIX file layer: a name taken apart and walked one part at a time from
// folder descriptors, following only trusted links.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/posix/posix_descriptor.h"

namespace przelicz::posix_files {

// Symbolic links in folders that other users may write to.
//
// The tables, their memo files, error.log and the creation log all live in the folder of the
// tables, which the whole office may write to. The kernel follows whatever symbolic link it
// meets, at the name or in any folder on the way, so anyone who can write to the folder could
// make a run started by another user (an administrator's scheduled job) recalculate, append
// to, cut, erase or copy out a file of the link's choosing. So a link is followed only when it
// belongs to the user running the program or to root (the system's own links, /var/run and
// the like), the rule Linux applies in shared sticky folders; another user's link, at the name
// or in the folder part, is a file that cannot be opened or created (5), and nothing is opened,
// created, erased or renamed through it. A link of ours that leads to somebody else's link is
// refused the same way: every link of the chain must be trusted. The rule holds for reads too:
// a file opened for reading gets a writable descriptor where the permissions allow (for its
// locks), and what is read is often copied where others can read it (the creation log carries
// lines of its predecessor over).
//
// Races, and how each is met:
// - Nothing is looked at by name and then opened by name. The name is walked one part at a
//   time from a descriptor of the folder reached so far (openat), every part opened with
//   O_NOFOLLOW, so the kernel never follows a link by itself: whatever stands at a part at
//   that moment is a folder we now hold, or a file, or a link that we look at ourselves.
// - A link is looked at through a descriptor of the link itself (O_PATH | O_NOFOLLOW). Its
//   owner (fstat) and its target (readlinkat with an empty name) both come from that one
//   link, which nobody can change: a link swapped in or moved aside afterwards does not
//   matter, and a link of ours cannot be forged by anyone else. Its target is then walked by
//   the same rules from the folder that holds the link (or from / when it is absolute).
// - Folders are held by descriptor, so a folder renamed or replaced by a link behind us does
//   not move the rest of the walk.
// - The last part is looked at with O_PATH first, which opens nothing that counts: it breaks
//   no lease and starts no device. So a file this process holds under a lease, or what is not
//   a regular file, is recognised and refused before any real open of it (a real open would
//   break our own lease).
// - The window between that look and the real open is not closed: the name may change in
//   between. It is handled by a re-check. The real open carries O_NOFOLLOW (a link put there
//   fails with ELOOP) and O_NONBLOCK (a FIFO put there does not block it), and the file it
//   opened must be the one looked at (device and inode); else the descriptor is closed and
//   the name looked at again. What the re-check cannot undo is that one open: a device, or a
//   file of ours under a lease, put at the name inside the window is opened once before it is
//   refused. The guard of an erase or a rename makes the same re-check and, when it fails,
//   leaves the entry unguarded to whatever stands there now.
// - A name that keeps changing makes us look again; after as many turns as Linux allows links
//   in a chain we give up, as on a chain of links (3).
constexpr int kMaxTurns = 40;  // the kernel's own limit for a chain of links

// A name walked to the folder that holds its last part.
struct Walked {
  int error = 0;
  Descriptor folder;  // O_PATH descriptor of that folder
  std::string last;   // the last part, not yet looked at
};

// Walks the folder part of `path`, starting at `from` (a folder descriptor, or -1 for the
// current directory; an absolute path starts at /), following only trusted links, each of
// which uses up one of `turnsLeft`. A missing folder or a file on the way is 3.
Walked walkToFolder(int from, std::string_view path, int& turnsLeft);

// What stands at the last part of a walked name, looked at without opening it.
struct LastPart {
  int error = 0;  // 0, or the OsCode of the look (2 when nothing stands there)
  struct stat st {};
};

// Looks at the last part `last` of `folder` through an O_PATH descriptor, which `held` keeps.
LastPart lookAt(int folder, const std::string& last, Descriptor& held);

// Walks `path` to its last part, following trusted links at the name too, and gives the
// folder, the part (never a link: a link is followed or refused) and what stands there
// (`look.error` 2 when nothing does). A link whose target is missing ends at that target.
struct Reached {
  int error = 0;
  Walked walked;
  LastPart look;
};

Reached reachLastPart(const std::string& path, int& turnsLeft);

}  // namespace przelicz::posix_files
