/*
 * Turns one key press into its key code. translateKey looks for a special key by its virtual key
 * first and then goes by the character; both ways lead to a row of five codes, from which fromRow
 * picks one by the modifiers held. A 0 in a row means that the combination has no code of its own
 * and gives the plain one. The tables are built on first use and only read afterwards.
 */
#include "screen/key_translation.h"

#include <array>

namespace przelicz {

namespace {

// Columns of a translation row.
enum Column { kPlain, kLeftAlt, kCtrl, kShift, kRightAlt, kColumns };
using Row = std::array<int, kColumns>;

// The row of a special key, or nullptr when the virtual key is not one.
const Row* specialRow(const KeyEventRecord& key) {
  static const Row kF1 = {28, -30, -20, -10, -30};
  static const Row kF11 = {-40, -46, -44, -42, -46};
  static const Row kF12 = {-41, -47, -45, -43, -47};
  static const std::array<Row, 9> kF2toF10 = [] {
    std::array<Row, 9> rows{};
    // F5 (n = 5) gets -4, -34, -24, -14, -34. F1 has a row of its own because its plain code is
    // 28, where this formula would give 0.
    for (int n = 2; n <= 10; ++n)
      rows[n - 2] = {-(n - 1), -(29 + n), -(19 + n), -(9 + n), -(29 + n)};
    return rows;
  }();
  static const Row kUp = {5, 408, 397, 425, 408};
  static const Row kDown = {24, 416, 401, 427, 416};
  static const Row kLeft = {19, 411, 26, 424, 411};
  static const Row kRight = {4, 413, 2, 426, 413};
  static const Row kIns = {22, 418, 402, 428, 418};
  static const Row kDel = {7, 419, 403, 429, 419};
  static const Row kHome = {1, 407, 29, 430, 407};
  static const Row kEnd = {6, 415, 23, 431, 415};
  static const Row kPgUp = {18, 409, 31, 432, 409};
  static const Row kPgDn = {3, 417, 30, 433, 417};
  static const Row kBackspace = {8, 270, 127, 0, 270};
  static const Row kTab = {9, 421, 404, 271, 421};
  static const Row kEsc = {27, 257, 27, 0, 421};
  static const Row kEnter = {13, 284, 10, 434, 284};
  static const Row kPadMultiply = {42, 311, 406, 0, 311};
  static const Row kPadAdd = {43, 334, 400, 0, 334};
  static const Row kPadSubtract = {45, 330, 398, 0, 330};
  static const Row kPadDivide = {47, 420, 405, 0, 420};

  const int vk = key.virtualKey;
  if (vk == kVkF1) return &kF1;
  // Relies on F1 to F10 having consecutive virtual keys: F2 is kVkF1 + 1 and takes index 0, F10
  // takes index 8.
  if (vk > kVkF1 && vk < kVkF1 + 10) return &kF2toF10[vk - kVkF1 - 1];
  if (vk == kVkF11) return &kF11;
  if (vk == kVkF12) return &kF12;
  switch (vk) {
    case kVkUp:
      return &kUp;
    case kVkDown:
      return &kDown;
    case kVkLeft:
      return &kLeft;
    case kVkRight:
      return &kRight;
    case kVkInsert:
      return &kIns;
    case kVkDelete:
      // With the character '.' the key is the keypad's decimal point, so it is left to the
      // character table.
      return key.character == '.' ? nullptr : &kDel;
    case kVkHome:
      return &kHome;
    case kVkEnd:
      return &kEnd;
    case kVkPrior:
      return &kPgUp;
    case kVkNext:
      return &kPgDn;
    case kVkBack:
      return &kBackspace;
    case kVkTab:
      return &kTab;
    case kVkEscape:
      return &kEsc;
    case kVkReturn:
      return &kEnter;
    case kVkMultiply:
      return &kPadMultiply;
    case kVkAdd:
      return &kPadAdd;
    case kVkSubtract:
      return &kPadSubtract;
    case kVkDivide:
      return &kPadDivide;
    case kVkOem2:
      // The enhanced flag singles out the divide key of the keypad; otherwise this virtual key is
      // an ordinary character key and goes by its character.
      return (key.modifiers & kEnhancedKey) ? &kPadDivide : nullptr;
    default:
      return nullptr;
  }
}

// The character table, rows 0 to 127 (only 32 to 127 are reached); the plain column is
// the character itself and the Shift column always 0.
const std::array<Row, 128>& characterTable() {
  static const std::array<Row, 128> table = [] {
    std::array<Row, 128> t{};
    // A character that gets no codes below keeps its zeros and so gives itself under a single
    // modifier.
    for (int c = 0; c < 128; ++c) t[c] = {c, 0, 0, 0, 0};
    static constexpr int kLetterAlt[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279,
                                           292, 293, 294, 306, 305, 280, 281, 272, 275,
                                           287, 276, 278, 303, 273, 301, 277, 300};
    for (int i = 0; i < 26; ++i) {
      // Both cases of a letter share their codes: for C, i is 2, so Ctrl gives 3 and Alt gives 302
      // (kKeyAltC).
      for (int c : {'A' + i, 'a' + i}) {
        t[c][kLeftAlt] = t[c][kRightAlt] = kLetterAlt[i];
        t[c][kCtrl] = i + 1;
      }
    }
    static constexpr int kDigitAlt[10] = {385, 376, 377, 378, 379, 380, 381, 382, 383, 384};
    // Indexed by the digit: Ctrl+2 gives 259, while the 0 for Ctrl+1 falls back to the plain code
    // 49.
    static constexpr int kDigitCtrl[10] = {0, 0, 259, 27, 28, 29, 30, 31, 127, 0};
    for (int d = 0; d < 10; ++d) {
      t['0' + d][kLeftAlt] = t['0' + d][kRightAlt] = kDigitAlt[d];
      t['0' + d][kCtrl] = kDigitCtrl[d];
    }
    struct Other {
      char c;
      int leftAlt, ctrl;
    };
    static constexpr Other kOthers[] = {
        {'\'', 296, 7},  {',', 307, 0}, {'-', 386, 398}, {'.', 308, 0},  {'/', 309, 0},
        {';', 295, 0},   {'=', 387, 0}, {'[', 282, 0},   {'\\', 299, 0}, {']', 283, 0},
        {'^', 381, 0},   {'`', 297, 0}, {'{', 282, 27},  {'|', 299, 28}, {'}', 283, 29},
        {'~', 297, 297}, {'?', 0, 309},
    };
    for (const Other& o : kOthers) {
      t[static_cast<unsigned char>(o.c)][kLeftAlt] = o.leftAlt;
      t[static_cast<unsigned char>(o.c)][kCtrl] = o.ctrl;
    }
    // Has the Alt and Ctrl codes of kBackspace; only the plain code differs.
    t[127] = {127, 270, 127, 0, 270};
    return t;
  }();
  return table;
}

int fromRow(const Row& row, const KeyEventRecord& key, bool tabRow) {
  const uint32_t m = key.modifiers;
  const bool shift = m & kShiftPressed;
  const bool ctrl = m & (kLeftCtrlPressed | kRightCtrlPressed);
  // Tested before the columns, so Shift with Ctrl wins even when Alt is held too. The console's
  // own character is the result, 423 for Tab, or the plain code when there is no character:
  // Ctrl+Shift+Up gives 5.
  if (shift && ctrl) {
    int code = tabRow ? 423 : key.character;
    return code != 0 ? code : row[kPlain];
  }
  // The order decides when several modifiers are down. AltGr, which Windows reports as right Alt
  // together with left Ctrl, has to reach the right Alt column and not the Ctrl one.
  Column column = (m & kLeftAltPressed)    ? kLeftAlt
                  : (m & kRightAltPressed) ? kRightAlt
                  : ctrl                   ? kCtrl
                  : shift                  ? kShift
                                           : kPlain;
  // Shift+Esc has 0 in its column and so gives the plain 27.
  return row[column] != 0 ? row[column] : row[kPlain];
}

}  // namespace

int translateKey(const KeyEventRecord& key) {
  const int c = key.character;
  // Has to come before specialRow, which would match the same key and let Alt or Ctrl pick another
  // code.
  if (key.virtualKey == kVkOem2 && (key.modifiers & kEnhancedKey) && c == '?') return '/';
  if (const Row* row = specialRow(key)) return fromRow(*row, key, key.virtualKey == kVkTab);
  if (c >= 32 && c <= 127) return fromRow(characterTable()[c], key, false);
  // Ctrl with a letter arrives as a control character, and adding 96 leads back to the letter's
  // row: 3 becomes 99, 'c', whose Ctrl code is 3 again, while Ctrl with left Alt gives 302. The
  // index stays within 97 to 127, inside the table.
  if (c >= 1 && c <= 31 && (key.modifiers & (kLeftCtrlPressed | kRightCtrlPressed))) {
    return fromRow(characterTable()[c + 96], key, false);
  }
  // What is left passes unchanged: bytes above 127, control characters without Ctrl, and 0, which
  // callers take as no key.
  return c;
}

}  // namespace przelicz
