// dbfshow FILE: prints the records of a .dbf table, one line each, deleted ones marked "*".
// Reads the bytes directly, independently of the table layer, so that it can show what a
// run of przelicz wrote.
//
// Texts are the office's code page 852. They are written as UTF-8, each byte as the
// console shows it (control bytes as their glyphs, never as control characters), unless the
// locale (LC_ALL, LC_CTYPE or LANG, the first one set) names another character set, such as
// pl_PL.ISO-8859-2 or C.CP852: then the bytes go out as they are stored, control bytes as ".".
// Columns are padded by characters, so that they line up either way.
//
// The lines fit the width in COLUMNS (80 when it is not set): columns are parted by " | "
// where that fits, else by one space, and what still does not fit is cut off at the edge.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console_code_page.h"

namespace {

bool writesUtf8() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  std::string text = locale ? locale : "";
  size_t dot = text.find('.');
  if (dot == std::string::npos) return true;  // no character set named: a UTF-8 terminal
  std::string charset;
  for (char c : text.substr(dot + 1, text.find('@') - dot - 1)) {
    if (c != '-' && c != '_') charset += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return charset == "utf8";
}

// The field text as it is to be shown: one character for each byte.
std::string shown(const unsigned char* bytes, size_t length, bool utf8) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    if (utf8) {
      out += przelicz::consoleGlyphUtf8(bytes[i]);
    } else {
      out += bytes[i] < 32 || bytes[i] == 127 ? '.' : char(bytes[i]);
    }
  }
  return out;
}

// The number of characters of `text`: its bytes, or its UTF-8 sequences.
size_t characters(const std::string& text, bool utf8) {
  if (!utf8) return text.size();
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// `text` cut to at most `width` characters.
std::string cut(const std::string& text, size_t width, bool utf8) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!utf8 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (n++ == width) return text.substr(0, i);
    }
  }
  return text;
}

size_t screenWidth() {
  const char* columns = std::getenv("COLUMNS");
  long width = columns ? std::strtol(columns, nullptr, 10) : 0;
  return width >= 20 && width <= 1000 ? size_t(width) : 80;
}

}  // namespace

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
  const bool utf8 = writesUtf8();
  uint32_t count = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
  size_t headerLength = b[8] | b[9] << 8, recordLength = b[10] | b[11] << 8;
  struct Field {
    std::string name;
    size_t length;
    bool numeric;  // shown right-aligned, as its numbers are
  };
  std::vector<Field> fields;
  for (size_t at = 32; at + 32 <= headerLength && at < b.size() && b[at] != 0x0d; at += 32) {
    std::string name(reinterpret_cast<const char*>(&b[at]), 11);
    name.resize(name.find('\0') == std::string::npos ? 10 : name.find('\0'));
    fields.push_back({name, b[at + 16], b[at + 11] == 'N' || b[at + 11] == 'F'});
  }
  // Each line as its cells: the record number, then the fields in their widths.
  std::vector<size_t> widths;
  std::vector<std::vector<std::string>> lines(1);
  lines[0].push_back("  rec");
  for (const Field& f : fields) {
    const size_t width = std::max(f.length, f.name.size());
    widths.push_back(width);
    const std::string pad(width - f.name.size(), ' ');
    lines[0].push_back(f.numeric ? pad + f.name : f.name + pad);
  }
  for (uint32_t n = 0; n < count; ++n) {
    size_t at = headerLength + size_t(n) * recordLength;
    if (at + recordLength > b.size()) break;
    char number[16];
    std::snprintf(number, sizeof number, "%c%4u", b[at] == '*' ? '*' : ' ', n + 1);
    std::vector<std::string>& line = lines.emplace_back();
    line.push_back(number);
    size_t offset = at + 1;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (offset + fields[i].length > at + recordLength) break;
      std::string text = shown(&b[offset], fields[i].length, utf8);
      text.append(widths[i] - fields[i].length, ' ');
      line.push_back(text);
      offset += fields[i].length;
    }
  }
  size_t total = 5;
  for (size_t width : widths) total += 3 + width;
  const size_t limit = screenWidth();
  const char* separator = total <= limit ? " | " : " ";
  for (const std::vector<std::string>& line : lines) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) out += (i ? separator : "") + line[i];
    if (characters(out, utf8) > limit) out = cut(out, limit, utf8);
    std::printf("%s\n", out.c_str());
  }
  return 0;
}
