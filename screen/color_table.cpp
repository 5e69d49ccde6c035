#include "screen/color_table.h"

namespace przelicz {

namespace {

constexpr int32_t kDefaults[5] = {7, 112, 0, 0, 112};
constexpr int32_t kForegroundUnderline = 2048;
constexpr int32_t kBackgroundIntensity = 128;
constexpr int32_t kIntensity = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The letters of one side of a pair.
void appendSide(std::string& out, int colour, bool underline) {
  if (underline) {
    out += 'U';
  } else if (colour == 7) {
    out += 'W';
  } else if (colour == 0) {
    out += 'N';
  } else {
    if (colour & 1) out += 'B';
    if (colour & 2) out += 'G';
    if (colour & 4) out += 'R';
  }
}

}  // namespace

ColorTable::ColorTable() : entries_(std::begin(kDefaults), std::end(kDefaults)) {}

void ColorTable::apply(std::string_view colorText) {
  // The text ends at its first NUL byte, as the colour text of the settings does.
  if (size_t nul = colorText.find('\0'); nul != std::string_view::npos)
    colorText = colorText.substr(0, nul);
  if (colorText.empty()) {
    for (int i = 0; i < 5; ++i) entries_[i] = kDefaults[i];
  }

  // What the reader keeps for the pair in progress.
  int32_t colour = 0, value = 0;
  bool inverse = false, underline = false, blank = false, slash = false;
  int count = 0;  // characters the pair has had
  size_t p = 0;   // the entry the pair sets
  int pairs = 0;

  auto endPair = [&] {
    if (count == 0) value = p < entries_.size() ? entries_[p] : 0;
    if (p == entries_.size()) entries_.push_back(0);
    if (blank) value &= 0x88F8;
    if (underline) colour |= kForegroundUnderline;
    if (inverse) {
      if (slash) {
        colour = (colour & 0x88F) | 7;
        value &= 0x88F8;
      } else {
        colour = (colour & 0x8F8) | 112;
        value &= 0x888F;
      }
    }
    // An underline without any colour would be invisible: it gets a blue foreground.
    if ((value & 0x8800) != 0 && ((value | colour) & 0x77) == 0) value |= 1;
    entries_[p] = slash ? (colour << 4) | value : colour | value;
    colour = value = 0;
    inverse = underline = blank = slash = false;
    count = 0;
    ++p;
    ++pairs;
  };

  size_t i = 0;
  while (true) {
    if (i < colorText.size() && isDigit(colorText[i])) {
      int number = 0, digits = 0;
      while (i < colorText.size() && isDigit(colorText[i]) && digits < 6) {
        number = number * 10 + (colorText[i] - '0');
        ++digits;
        ++i;
        ++count;
      }
      colour = number % 16;
    }
    if (i >= colorText.size()) {
      endPair();
      break;
    }
    char c = colorText[i++];
    switch (c) {
      case 'B':
      case 'b':
        colour |= 1;
        break;
      case 'G':
      case 'g':
        colour |= 2;
        break;
      case 'R':
      case 'r':
        colour |= 4;
        break;
      case 'W':
      case 'w':
        colour = 7;
        break;
      case 'N':
      case 'n':
        colour = 0;
        break;
      case '+':
        value |= kIntensity;
        break;
      case '*':
        value |= kBackgroundIntensity;
        break;
      case 'I':
      case 'i':
        inverse = true;
        break;
      case 'U':
      case 'u':
        underline = true;
        break;
      case 'X':
      case 'x':
        blank = true;
        break;
      case '/':
        if (underline) {
          underline = false;
          value |= kForegroundUnderline;
        } else if (blank) {
          blank = false;
          colour = 0;
        } else if (inverse) {
          inverse = false;
          colour = 7;
        }
        value |= colour;
        colour = 0;
        slash = true;
        break;
      case ',':
        endPair();
        continue;  // the comma is not a character of the next pair
      default:
        break;  // unknown characters are skipped but count
    }
    ++count;
  }

  // With two or three pairs the unselected colour follows the enhanced one.
  if (pairs == 2 || pairs == 3) entries_[4] = entries_[1];
  index_ = 0;
}

std::string ColorTable::textForm() const {
  std::string out;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (out.size() >= 56) break;
    if (i > 0) out += ',';
    int32_t e = entries_[i];
    appendSide(out, e & 7, (e & 0x800) != 0);
    if (e & 8) out += '+';
    out += '/';
    appendSide(out, (e >> 4) & 7, (e & 0x8000) != 0);
    if (e & 0x80) out += '*';
  }
  return out;
}

uint8_t ColorTable::drawingAttribute() const {
  return index_ < entries_.size() ? static_cast<uint8_t>(entries_[index_] & 0xFF) : 0;
}

}  // namespace przelicz
