// dbfshow FILE: prints the records of a .dbf table, one line each, deleted ones marked "*".
// Reads the bytes directly, independently of the table layer, so that it can show what a
// run of przelicz wrote.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbfshow FILE.DBF\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 32) {
    std::fprintf(stderr, "dbfshow: %s: not a table\n", argv[1]);
    return 1;
  }
  uint32_t count = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
  size_t headerLength = b[8] | b[9] << 8, recordLength = b[10] | b[11] << 8;
  struct Field {
    std::string name;
    size_t length;
  };
  std::vector<Field> fields;
  for (size_t at = 32; at + 32 <= headerLength && at < b.size() && b[at] != 0x0d; at += 32) {
    std::string name(reinterpret_cast<const char*>(&b[at]), 11);
    name.resize(name.find('\0') == std::string::npos ? 10 : name.find('\0'));
    fields.push_back({name, b[at + 16]});
  }
  std::printf("  rec");
  for (const Field& f : fields) std::printf(" | %-*s", int(f.length), f.name.c_str());
  std::printf("\n");
  for (uint32_t n = 0; n < count; ++n) {
    size_t at = headerLength + n * recordLength;
    if (at + recordLength > b.size()) break;
    std::printf("%c%4u", b[at] == '*' ? '*' : ' ', n + 1);
    size_t offset = at + 1;
    for (const Field& f : fields) {
      std::string text(reinterpret_cast<const char*>(&b[offset]), f.length);
      for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32) c = '.';
      }
      std::printf(" | %-*s", std::max(int(f.length), int(f.name.size())), text.c_str());
      offset += f.length;
    }
    std::printf("\n");
  }
  return 0;
}
