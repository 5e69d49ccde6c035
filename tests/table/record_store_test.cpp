// The block cache of exclusive tables: the bytes that reach the file, and how the writes are
// cut so that a kill cannot tear a record.
#include "table/record_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace przelicz {
namespace {

// A file in a string that remembers every write.
class RecordingFile final : public File {
 public:
  std::string data;
  std::vector<std::pair<uint64_t, uint64_t>> writes;  // start, end
  int reads = 0;

  IoResult readAt(uint64_t offset, void* buffer, size_t length) override {
    ++reads;
    if (offset >= data.size()) return {};
    size_t n = std::min<size_t>(length, data.size() - offset);
    std::memcpy(buffer, data.data() + offset, n);
    return {0, n};
  }
  IoResult writeAt(uint64_t offset, const void* bytes, size_t length) override {
    writes.emplace_back(offset, offset + length);
    if (data.size() < offset + length) data.resize(offset + length);
    std::memcpy(data.data() + offset, bytes, length);
    return {0, length};
  }
  int size(uint64_t& bytes) override {
    bytes = data.size();
    return 0;
  }
  int truncate(uint64_t) override { return 0; }
  int flush() override { return 0; }
  int lock(uint64_t, uint64_t, LockKind, LockWait) override { return 0; }
  int unlock(uint64_t, uint64_t) override { return 0; }
};

// The word-wise search for the changed bytes against a byte-by-byte one, for every span
// length a field can make up to 40 bytes and every first and last changed byte.
TEST(RecordStoreTest, TheChangedBytesAreFoundExactly) {
  for (uint32_t length = 1; length <= 40; ++length) {
    std::vector<uint8_t> a(length, 'x');
    for (uint32_t lo = 0; lo < length; ++lo) {
      for (uint32_t hi = lo + 1; hi <= length; ++hi) {
        std::vector<uint8_t> b = a;
        b[lo] = 'y';
        b[hi - 1] = 'z';
        EXPECT_EQ(bytes::firstDifference(a.data(), b.data(), length), lo) << length;
        EXPECT_EQ(bytes::endOfDifference(a.data(), b.data(), lo, length), hi) << length;
      }
      EXPECT_EQ(bytes::firstDifference(a.data(), a.data(), length), length);
    }
  }
}

// The record a visit changes next, record n: the changed block is written first when n lies
// outside it; then either a copy of record n read into `copy`, or (inPlace) record n where
// the block holds it (`cached`). nullptr, with the failure recorded, when neither comes.
uint8_t* takeRecord(RecordStore& store, uint32_t n, uint32_t count, bool inPlace,
                    std::vector<uint8_t>& copy, BlockRecord& cached) {
  if (!store.covers(n) && store.hasPendingWrites() && store.flush() != 0) {
    ADD_FAILURE() << "flush before record " << n;
    return nullptr;
  }
  if (inPlace) {
    cached = store.readIntoBlock(n, count);
    if (!cached) ADD_FAILURE() << "record " << n << " not in the block";
    return cached.bytes;
  }
  if (store.read(n, count, copy.data()).bytes != copy.size()) {
    ADD_FAILURE() << "record " << n << " read short";
    return nullptr;
  }
  return copy.data();
}

// How a visit hands its changes to the store: a copy written back, or changed where the block
// holds it, with the bytes as they were.
enum class Handing { WrittenBack, ComparedInPlace };

// Records of a field pass, and records longer than a page (met at several boundaries).
TEST(RecordStoreTest, BlockWritesNeverLetAKillTearARecord) {
  struct Case {
    uint32_t length, count;
  };
  for (const Case shape : {Case{63, 5000}, Case{4133, 300}}) {
    SCOPED_TRACE(shape.length);
    const uint32_t length = shape.length, count = shape.count, header = 98;
    // The same visits on an exclusive store (block cache) and on a shared one (record by
    // record) must leave the same bytes, the ones expected.
    std::string expected(header + count * length, 'o');
    auto visit = [&](RecordingFile& file, bool exclusive, Handing handing) {
      file.data.assign(header + count * length, 'o');
      RecordStore store;
      store.attach(&file, header, length, exclusive);
      std::mt19937 random(7);
      std::vector<uint8_t> copy(length), original(length);
      for (uint32_t n = 1; n <= count; ++n) {
        BlockRecord cached;
        uint8_t* record =
            takeRecord(store, n, count, handing != Handing::WrittenBack, copy, cached);
        ASSERT_NE(record, nullptr);
        std::memcpy(original.data(), record, length);
        if (n % 5 == 0) continue;  // some records stay as they were
        // Change a field (two in a long record), somewhere in the record; sometimes store it
        // unchanged.
        for (uint32_t field = 0; field < (length > 4096 ? 2u : 1u); ++field) {
          uint32_t at = 1 + random() % (length - 13), width = 1 + random() % 12;
          if (n % 7 == 0) continue;
          std::memset(record + at, 'a' + n % 26, width);
        }
        std::memcpy(expected.data() + header + size_t{n - 1} * length, record, length);
        if (handing == Handing::WrittenBack) {
          ASSERT_EQ(store.write(n, record).bytes, length);
        } else {
          store.changedInPlace(cached, original.data(), 0, length);
        }
      }
      ASSERT_EQ(store.flush(), 0);
    };
    RecordingFile written, compared, sharedFile;
    visit(written, true, Handing::WrittenBack);
    EXPECT_EQ(written.data, expected);
    visit(compared, true, Handing::ComparedInPlace);
    EXPECT_EQ(compared.data, expected);
    visit(sharedFile, false, Handing::WrittenBack);
    EXPECT_EQ(sharedFile.data, written.data) << "shared and exclusive differ";

    // A kill may cut a write at any 4 KiB boundary inside it. The record straddling such a
    // boundary has changed bytes on one side of it at most, unless the boundary is the
    // write's first and the write begins inside that record: then the piece copied before
    // the cut is only the few bytes from the write's start up to the boundary.
    std::string original(header + count * length, 'o');
    auto recordStart = [&](uint64_t offset) {
      return header + (offset - header) / length * length;
    };
    auto changedBothSides = [&](uint64_t boundary) {
      const uint64_t start = recordStart(boundary);
      bool before = false, after = false;
      for (uint64_t i = start; i < start + length; ++i) {
        if (expected[i] != original[i]) (i < boundary ? before : after) = true;
      }
      return before && after;
    };
    for (const RecordingFile* file : {&written, &compared}) {
      SCOPED_TRACE(file == &written ? "written back" : "compared in place");
      int tornAtFirstBoundary = 0;
      for (const auto& [start, end] : file->writes) {
        const uint64_t firstBoundary = (start / 4096 + 1) * 4096;
        for (uint64_t p = firstBoundary; p < end; p += 4096) {
          if (!changedBothSides(p)) continue;
          // The write begins inside the record (a record longer than a page keeps its other
          // boundaries in the write it begins).
          const bool beginsInside = start >= recordStart(p);
          EXPECT_TRUE(beginsInside && (p == firstBoundary || length > 4096))
              << start << ".." << end << " cut at " << p;
          if (p == firstBoundary) ++tornAtFirstBoundary;
        }
      }
      EXPECT_GT(tornAtFirstBoundary, 0);  // the case arises in this fixture
      // Few system calls: far fewer than one per record.
      EXPECT_LT(file->writes.size(), expected.size() / 4096 + 10);
      EXPECT_LT(file->reads, 10);
    }
  }
}

// A record changed where it lies in the cached block must count exactly the bytes that a
// copy written back through write() would: the same writes reach the file, for changes
// that widen in either direction, that store a field unchanged or that change a byte and
// change it back.
TEST(RecordStoreTest, ChangesInPlaceMakeTheSameWritesAsRecordsWrittenBack) {
  const uint32_t length = 63, count = 5000, header = 98;
  auto visit = [&](RecordingFile& file, bool inPlace) {
    file.data.assign(header + count * length, 'o');
    RecordStore store;
    store.attach(&file, header, length, true);
    std::mt19937 random(11);
    std::vector<uint8_t> copy(length), original(length);
    for (uint32_t n = 1; n <= count; ++n) {
      BlockRecord cached;
      uint8_t* record = takeRecord(store, n, count, inPlace, copy, cached);
      ASSERT_NE(record, nullptr);
      if (n % 5 == 0) continue;  // some records stay as they were
      std::memcpy(original.data(), record, length);
      uint32_t from = length, to = 0;
      for (int change = 0; change < 3; ++change) {
        const uint32_t at = random() % 55, width = 1 + random() % 8;
        from = std::min(from, at);
        to = std::max(to, at + width);
        switch (random() % 4) {
          case 0:  // stored unchanged
            break;
          case 1:  // changed and changed back
            record[at] = '!';
            record[at] = original[at];
            break;
          default:
            std::memset(record + at, 'a' + random() % 26, width);
        }
      }
      if (inPlace) {
        store.changedInPlace(cached, original.data(), from, to);
      } else {
        ASSERT_EQ(store.write(n, record, from, to).bytes, length);
      }
      // A flush after a record writes that record alone.
      if (n % 3 == 0) {
        ASSERT_EQ(store.flush(), 0);
      }
    }
    ASSERT_EQ(store.flush(), 0);
  };
  RecordingFile backFile, inPlaceFile;
  visit(backFile, false);
  visit(inPlaceFile, true);
  EXPECT_EQ(inPlaceFile.writes, backFile.writes);
  EXPECT_EQ(inPlaceFile.data, backFile.data);
  EXPECT_GT(backFile.writes.size(), count / 4);
}

TEST(RecordStoreTest, SharedTablesReadAndWriteOneRecordAtATime) {
  RecordingFile file;
  file.data.assign(10 + 3 * 4, 'x');
  RecordStore store;
  store.attach(&file, 10, 4, false);
  std::vector<uint8_t> record(4, 'y');
  EXPECT_EQ(store.read(2, 3, record.data()).bytes, 4u);
  EXPECT_EQ(store.write(2, reinterpret_cast<const uint8_t*>("abcd")).bytes, 4u);
  EXPECT_EQ(file.reads, 1);
  ASSERT_EQ(file.writes.size(), 1u);
  EXPECT_EQ(file.writes[0], std::make_pair(uint64_t{14}, uint64_t{18}));
  EXPECT_FALSE(store.hasPendingWrites());
  // A record cut short by the end of the file comes back incomplete.
  file.data.resize(20);
  EXPECT_EQ(store.read(3, 3, record.data()).bytes, 2u);
}

}  // namespace
}  // namespace przelicz
