/*
 * Holds a directory tree as two flat collections keyed by normalised path: a map from file path to
 * a shared node with the bytes, and a set of directory paths. Opening turns the name into a key
 * through resolve, checks the openers recorded in the node and hands out a handle object that
 * shares that node. Reads, writes and locks then act on the node directly, and destroying the
 * handle takes its opener entry and its locks out again. The test-side functions at the end build
 * the key from the exact spelling and pass by the share modes and the injected failures.
 */
#include "platform/memory/memory_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_names.h"

namespace przelicz {

// The state behind one file, shared by the map entry and by each open handle. Openers and locks
// sit here rather than in the map, so handles of the same file see each other, and the node
// outlives its map entry while a handle still holds it.
struct MemoryFileSystem::Node {
  std::string data;
  struct Opener {
    int handle;
    FileShare share;
  };
  std::vector<Opener> openers;
  std::vector<MemoryLockRange> locks;
};

namespace {

// The components of a name, with "." and empty parts dropped and ".." applied.
std::vector<std::string> components(std::string_view name, bool& absolute) {
  std::string slashed = withSlashes(name);
  absolute = !slashed.empty() && slashed[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  // The bound includes the end of the string so that an empty last part is still taken, as in "a/"
  // where the second round starts at size. The loop then leaves through the break once no further
  // slash is found.
  while (i <= slashed.size()) {
    size_t slash = slashed.find('/', i);
    std::string part =
        slashed.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    if (part == "..") {
      // At the top there is nothing to take back, so the ".." is dropped: "a/b/../c" gives a, c,
      // and "../a" gives just a.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  return parts;
}

// Builds keys in the one form the maps use: no leading separator for a relative name and no
// doubled slash under the root. "" and "a" give "a", "/" and "a" give "/a", "d" and "a" give
// "d/a".
std::string join(const std::string& directory, const std::string& part) {
  if (directory.empty()) return part;
  if (directory == "/") return "/" + part;
  return directory + "/" + part;
}

// The inverse of join: "d/a" gives "d", "/a" gives "/", and "a" gives "", the key that stands for
// the starting directory of relative names.
std::string parentOf(const std::string& key) {
  size_t slash = key.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return key.substr(0, slash);
}

// The ranges are half open, so neighbours do not overlap: 0 to 10 and 10 to 15 fail the test 10 <
// 0 + 10.
bool overlaps(uint64_t aOffset, uint64_t aLength, uint64_t bOffset, uint64_t bLength) {
  return aOffset < bOffset + bLength && bOffset < aOffset + aLength;
}

}  // namespace

// One open handle. It shares ownership of the node but only refers to the file system, which
// therefore must still exist whenever a read, write or lock asks it for an injected failure.
class MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node, int handle,
             bool readOnly)
      : fs_(fs), node_(std::move(node)), handle_(handle), readOnly_(readOnly) {}

  // Entries are found by handle number, which the file system hands out once each, so other
  // handles of the same file keep their share modes and locks.
  ~MemoryFile() override {
    auto& openers = node_->openers;
    openers.erase(std::remove_if(openers.begin(), openers.end(),
                                 [this](const auto& o) { return o.handle == handle_; }),
                  openers.end());
    auto& locks = node_->locks;
    locks.erase(std::remove_if(locks.begin(), locks.end(),
                               [this](const auto& l) { return l.handle == handle_; }),
                locks.end());
  }

  IoResult readAt(uint64_t offset, void* buffer, size_t length) override {
    IoResult result;
    if (fs_.injectedFailure(FileOp::Read, result.error)) return result;
    const std::string& data = node_->data;
    if (offset >= data.size()) return result;
    // A read across the end is shortened: 5 bytes asked at offset 8 of a 10-byte file return 2
    // with no error, while an offset at or past the end returned 0 bytes above.
    result.bytes = std::min<uint64_t>(length, data.size() - offset);
    if (result.bytes) std::memcpy(buffer, data.data() + offset, result.bytes);
    return result;
  }

  IoResult writeAt(uint64_t offset, const void* bytes, size_t length) override {
    IoResult result;
    // Tested before the injection, so a write refused here is neither counted nor uses up a
    // scripted failure.
    if (readOnly_) {
      result.error = kOsAccessDenied;
      return result;
    }
    if (fs_.injectedFailure(FileOp::Write, result.error)) return result;
    std::string& data = node_->data;
    // Writing past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte file make it
    // 13 bytes long, with 4 to 9 zero.
    if (data.size() < offset + length) data.resize(offset + length, '\0');
    if (length) std::memcpy(data.data() + offset, bytes, length);
    result.bytes = length;
    return result;
  }

  int size(uint64_t& bytes) override {
    bytes = node_->data.size();
    return kOsOk;
  }

  int truncate(uint64_t length) override {
    if (readOnly_) return kOsAccessDenied;
    node_->data.resize(length, '\0');
    return kOsOk;
  }

  int flush() override { return kOsOk; }

  // The request counts once as a Lock operation, however the conflict ends. A conflict that may
  // wait gets a single call of onLockWait, not a loop, so a test that does not release the holder
  // there gets 33 instead of hanging.
  int lock(uint64_t offset, uint64_t length, LockKind kind, LockWait wait) override {
    int error = kOsOk;
    if (fs_.injectedFailure(FileOp::Lock, error)) return error;
    if (conflicts(offset, length, kind) && wait == LockWait::UntilGranted && fs_.onLockWait) {
      fs_.onLockWait();
    }
    // Judged afresh because the callback may have unlocked ranges or closed handles in this same
    // node.
    if (conflicts(offset, length, kind)) return kOsLockViolation;
    auto& locks = node_->locks;
    for (auto& l : locks) {
      // The same range locked again through this handle changes its kind in place, so one unlock
      // is enough to release it.
      if (l.handle == handle_ && l.offset == offset && l.length == length) {
        l.kind = kind;
        return kOsOk;
      }
    }
    locks.push_back({offset, length, kind, handle_});
    return kOsOk;
  }

  int unlock(uint64_t offset, uint64_t length) override {
    auto& locks = node_->locks;
    for (auto it = locks.begin(); it != locks.end(); ++it) {
      // Offset and length must equal those of the lock call. After locking 0 to 10, unlocking 0 to
      // 5 answers 158 and leaves the whole lock standing.
      if (it->handle == handle_ && it->offset == offset && it->length == length) {
        locks.erase(it);
        return kOsOk;
      }
    }
    return kOsNotLocked;
  }

 private:
  bool conflicts(uint64_t offset, uint64_t length, LockKind kind) const {
    for (const auto& l : node_->locks) {
      // A handle does not conflict with its own locks, which lets it turn a shared range into an
      // exclusive one as long as no other handle holds an overlapping lock.
      if (l.handle == handle_ || !overlaps(offset, length, l.offset, l.length)) continue;
      if (kind == LockKind::Exclusive || l.kind == LockKind::Exclusive) return true;
    }
    return false;
  }

  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  int handle_;
  bool readOnly_;
};

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

// The empty key and "/" are the two starting points of names and count as existing directories
// without being stored in the set.
bool MemoryFileSystem::entryExists(const std::string& key) const {
  return key.empty() || key == "/" || files_.count(key) || directories_.count(key);
}

// A parent that is itself a file does not count, so nothing can be created beneath a file.
bool MemoryFileSystem::parentExists(const std::string& key) const {
  return entryExists(parentOf(key)) && !files_.count(parentOf(key));
}

// Chooses between the two "missing" codes: for "d/a.txt" the answer is 2 when directory d exists
// and 3 when it does not.
int MemoryFileSystem::missingCode(const std::string& key) const {
  return parentExists(key) ? kOsFileNotFound : kOsPathNotFound;
}

// Walks the name part by part, each time preferring the exact entry and else a single match that
// differs in case. With "Dir/A.txt" stored, "dir\a.TXT" first becomes "Dir" and then "Dir/A.txt".
// The result is a key even when nothing is found, so callers must still look it up.
std::string MemoryFileSystem::resolve(std::string_view name) const {
  bool absolute = false;
  std::vector<std::string> parts = components(name, absolute);
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = join(out, parts[i]);
    if (entryExists(candidate)) {
      out = candidate;
      continue;
    }
    // The single entry of the directory equal to the part without regard to case.
    std::string match;
    // Counted rather than stopped at the first hit, because two entries that differ only in case
    // make the name ambiguous, and it must then stay unresolved.
    int matches = 0;
    auto consider = [&](const std::string& key) {
      if (parentOf(key) == (out.empty() ? "" : out) &&
          equalsIgnoringCase(lastPart(key), parts[i])) {
        ++matches;
        match = key;
      }
    };
    for (const auto& [key, node] : files_) consider(key);
    for (const auto& key : directories_) consider(key);
    if (matches == 1) {
      out = match;
      continue;
    }
    // From the first part without a match the rest is kept as written, below the directories
    // already found in their stored spelling. Creating a new file thus lands in the existing
    // directory.
    for (size_t j = i; j < parts.size(); ++j) out = join(out, parts[j]);
    return out;
  }
  return out;
}

// Every call counts, then a scripted failure for the kind is counted down: with nth 3 it goes to
// 2, to 1, and the third call reaches 0, sets the code and removes the entry, so it strikes once.
// When the result is false, osCode is left untouched.
bool MemoryFileSystem::injectedFailure(FileOp op, int& osCode) {
  ++counts_[op];
  auto it = injections_.find(op);
  if (it == injections_.end()) return false;
  if (--it->second.first > 0) return false;
  osCode = it->second.second;
  injections_.erase(it);
  return true;
}

OpenResult MemoryFileSystem::open(std::string_view name, FileAccess access, FileShare share) {
  OpenResult result;
  if (injectedFailure(FileOp::Open, result.error)) return result;
  if ((result.error = unusableNameCode(name)) != kOsOk) return result;
  std::string key = resolve(name);
  if (directories_.count(key)) {
    result.error = kOsAccessDenied;
    return result;
  }
  auto it = files_.find(key);
  if (it == files_.end()) {
    result.error = missingCode(key);
    return result;
  }
  auto& node = it->second;
  for (const auto& o : node->openers) {
    // One exclusive side is enough to refuse, whether it is the new handle or one already open.
    // The access mode plays no part.
    if (share == FileShare::Exclusive || o.share == FileShare::Exclusive) {
      result.error = kOsSharingViolation;
      return result;
    }
  }
  int handle = nextHandle_++;
  node->openers.push_back({handle, share});
  result.file = std::make_unique<MemoryFile>(*this, node, handle, access == FileAccess::ReadOnly);
  return result;
}

// Counts as an Open operation, so failNth for Open strikes here too. An existing file keeps its
// key and its node, and with them the stored spelling of its name.
OpenResult MemoryFileSystem::create(std::string_view name) {
  OpenResult result;
  if (injectedFailure(FileOp::Open, result.error)) return result;
  if ((result.error = unusableNameCode(name)) != kOsOk) return result;
  std::string key = resolve(name);
  if (key.empty() || directories_.count(key)) {
    result.error = kOsAccessDenied;
    return result;
  }
  if (!parentExists(key)) {
    result.error = kOsPathNotFound;
    return result;
  }
  auto& node = files_[key];
  if (!node) node = std::make_shared<Node>();
  // Must come before the clearing below, so that a file open elsewhere keeps its bytes. A node
  // made just above has no openers and passes.
  if (!node->openers.empty()) {
    result.error = kOsSharingViolation;
    return result;
  }
  node->data.clear();
  int handle = nextHandle_++;
  node->openers.push_back({handle, FileShare::Exclusive});
  result.file = std::make_unique<MemoryFile>(*this, node, handle, false);
  return result;
}

bool MemoryFileSystem::exists(std::string_view name) {
  if (name.empty() || unusableNameCode(name) != kOsOk) return false;
  std::string slashed = withSlashes(name);
  // Has to be tested before resolve, which drops empty parts and would find "a.txt" for "a.txt/".
  if (slashed.back() == '/') return false;
  NameParts parts = splitName(slashed);
  if (!hasWildcards(parts.last)) return files_.count(resolve(slashed)) > 0;
  std::string directory = parts.directory.empty() ? "" : resolve(parts.directory);
  if (!parts.directory.empty() && parts.directory[0] == '/' && directory.empty()) directory = "/";
  // Only the file map is searched, so a directory that matches the pattern does not make the name
  // exist.
  for (const auto& [key, node] : files_) {
    if (parentOf(key) == directory && matchesWildcards(parts.last, lastPart(key), true))
      return true;
  }
  return false;
}

std::string MemoryFileSystem::actualName(std::string_view name) {
  if (name.empty()) return {};
  std::string key = resolve(name);
  return files_.count(key) ? key : std::string();
}

int MemoryFileSystem::erase(std::string_view name) {
  if (int unusable = unusableNameCode(name)) return unusable;
  std::string key = resolve(name);
  if (directories_.count(key)) return kOsAccessDenied;
  auto it = files_.find(key);
  if (it == files_.end()) return missingCode(key);
  if (!it->second->openers.empty()) return kOsSharingViolation;
  files_.erase(it);
  return kOsOk;
}

int MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  if (int unusable = unusableNameCode(from)) return unusable;
  if (int unusable = unusableNameCode(to)) return unusable;
  std::string source = resolve(from);
  auto it = files_.find(source);
  if (it == files_.end()) return directories_.count(source) ? kOsAccessDenied : missingCode(source);
  std::string target = resolve(to);
  // A target equal to the source is let through, since resolve ignores case and a rename that
  // changes only the case finds the source itself.
  if (target != source && entryExists(target)) return kOsAlreadyExists;
  if (!it->second->openers.empty()) return kOsSharingViolation;
  // The new spelling is taken from `to`: renaming "a.txt" to "A.txt" resolves both to "a.txt", and
  // the target becomes "A.txt" in the same directory.
  if (target == source) {
    bool absolute = false;
    auto parts = components(to, absolute);
    target = join(parentOf(source), parts.empty() ? std::string(lastPart(source)) : parts.back());
  }
  if (!parentExists(target)) return kOsPathNotFound;
  // Keeps the node alive across the erase, which destroys the map's own reference.
  auto node = it->second;
  files_.erase(it);
  files_[target] = node;
  return kOsOk;
}

int MemoryFileSystem::replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) {
  if (way) *way = ReplaceWay::NewFile;
  if (int unusable = unusableNameCode(name)) return unusable;
  std::string key = resolve(name);
  if (key.empty() || directories_.count(key)) return kOsAccessDenied;
  if (!parentExists(key)) return kOsPathNotFound;
  // The new file is written first (a failing write leaves the old one) and then takes the
  // name; handles of the old file keep the old bytes, as after a rename on POSIX.
  int error = kOsOk;
  if (injectedFailure(FileOp::Write, error)) return error;
  auto node = std::make_shared<Node>();
  node->data.assign(data);
  // Puts a fresh node in the map instead of changing the old one, and does not look at its
  // openers, so an open file can be replaced. Later opens get the new node, with no openers or
  // locks.
  files_[key] = node;
  return kOsOk;
}

void MemoryFileSystem::writeFile(std::string_view name, std::string_view bytes) {
  bool absolute = false;
  auto parts = components(name, absolute);
  std::string key = absolute ? "/" : "";
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    key = join(key, parts[i]);
    directories_.insert(key);
  }
  key = join(key, parts.empty() ? "" : parts.back());
  // Unlike replaceWhole this reuses an existing node, so handles that are already open see the new
  // bytes.
  auto& node = files_[key];
  if (!node) node = std::make_shared<Node>();
  node->data.assign(bytes);
}

std::optional<std::string> MemoryFileSystem::readFile(std::string_view name) const {
  bool absolute = false;
  auto parts = components(name, absolute);
  std::string key = absolute ? "/" : "";
  for (const auto& part : parts) key = join(key, part);
  auto it = files_.find(key);
  if (it == files_.end()) return std::nullopt;
  return it->second->data;
}

// Registers every directory on the way, since lookups test each level by its own key. Repeating a
// name changes nothing.
void MemoryFileSystem::makeDirectory(std::string_view name) {
  bool absolute = false;
  auto parts = components(name, absolute);
  std::string key = absolute ? "/" : "";
  for (const auto& part : parts) {
    key = join(key, part);
    directories_.insert(key);
  }
}

// One failure is kept per kind of operation, so a second call for the same kind replaces the
// pending one.
void MemoryFileSystem::failNth(FileOp op, int nth, int osCode) { injections_[op] = {nth, osCode}; }

int MemoryFileSystem::count(FileOp op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<MemoryLockRange> MemoryFileSystem::locks(std::string_view name) const {
  bool absolute = false;
  auto parts = components(name, absolute);
  std::string key = absolute ? "/" : "";
  for (const auto& part : parts) key = join(key, part);
  auto it = files_.find(key);
  if (it == files_.end()) return {};
  return it->second->locks;
}

}  // namespace przelicz
