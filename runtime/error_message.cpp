#include "runtime/error_message.h"

#include <cstdio>

#include "value/numeric_text.h"

namespace przelicz {

namespace {

// Civil date of a day number on the Julian day scale (2000-01-01 is 2451545).
std::string julianToYmd(int32_t day) {
  if (day <= 0) return "00000000";
  // Fliegel and Van Flandern's conversion, valid for every day number we store.
  int64_t l = int64_t{day} + 68569;
  int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  int64_t j = 80 * l / 2447;
  int64_t d = l - 2447 * j / 80;
  l = j / 11;
  int64_t m = j + 2 - 12 * l;
  int64_t y = 100 * (n - 49) + i + l;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d));
  return buf;
}

}  // namespace

std::string ERRORMESSAGE(const ErrorRecord& e) {
  std::string m = e.severity > 1 ? "Error " : "Warning ";
  m += e.subsystem;
  m += "/" + std::to_string(e.subCode);
  m += "  " + e.description;
  if (!e.filename.empty()) {
    m += ": " + e.filename;
  } else if (!e.operation.empty()) {
    m += ": " + e.operation;
  }
  return m;
}

std::string valueAsReportText(Process& proc, const Value& v) {
  switch (v.kind()) {
    case Kind::Text:
      return v.asText();
    case Kind::Integer:
    case Kind::Long:
    case Kind::Double:
      return STR(proc, v).asText();
    case Kind::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case Kind::Date:
      return julianToYmd(v.asDate());
    case Kind::Array:
      return "{ Array of " + std::to_string(v.asArray().size()) + " Items }";
    case Kind::Block:
      return "{|| Block }";
    case Kind::Object:
      return "{ ERROR Object }";
    case Kind::Nil:
      return "NIL";
  }
  return "";
}

std::string errorArgumentList(Process& proc, const Value& args) {
  std::string out;
  if (!args.isArray()) return out;
  const ValueArray& items = args.asArray();
  for (size_t i = 0; i < items.size(); ++i) {
    char pos[24];
    std::snprintf(pos, sizeof pos, "%2zu", i + 1);
    out += " [";
    out += pos;
    out += "] = Type: ";
    out += items[i].typeLetter();
    if (!items[i].isNil()) out += " Val: " + valueAsReportText(proc, items[i]);
  }
  return out;
}

}  // namespace przelicz
