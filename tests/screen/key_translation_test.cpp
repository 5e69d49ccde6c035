// The key translation cell by cell: every row of the special table and of the character
// table under each modifier column, typed here from the key lists rather than taken from the
// translation's own tables.
#include "screen/key_translation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace przelicz {
namespace {

// The five columns of a row, in the order plain, left Alt, Ctrl, Shift, right Alt.
struct Columns {
  int plain, leftAlt, ctrl, shift, rightAlt;
};

// The modifier states that choose each column; a 0 in a column means the plain column.
struct ColumnCase {
  const char* name;
  uint32_t modifiers;
  int Columns::*cell;
};
const ColumnCase kColumnCases[] = {
    {"plain", 0, &Columns::plain},
    {"left Alt", kLeftAltPressed, &Columns::leftAlt},
    {"left Ctrl", kLeftCtrlPressed, &Columns::ctrl},
    {"right Ctrl", kRightCtrlPressed, &Columns::ctrl},
    {"Shift", kShiftPressed, &Columns::shift},
    {"right Alt", kRightAltPressed, &Columns::rightAlt},
    // Alt wins over Ctrl and Shift, left Alt over right Alt, Ctrl over Shift.
    {"left Alt+right Alt", kLeftAltPressed | kRightAltPressed, &Columns::leftAlt},
    {"left Alt+Ctrl", kLeftAltPressed | kLeftCtrlPressed, &Columns::leftAlt},
    {"right Alt+Shift", kRightAltPressed | kShiftPressed, &Columns::rightAlt},
};

int expectedCell(const Columns& row, int Columns::*cell) {
  return row.*cell != 0 ? row.*cell : row.plain;
}

int translate(uint16_t vk, uint8_t ch, uint32_t modifiers) {
  return translateKey(KeyEventRecord{true, 1, vk, 0, ch, modifiers});
}

TEST(KeyTranslation, EveryCellOfTheSpecialTable) {
  struct Special {
    const char* name;
    uint16_t vk;
    uint8_t ch;  // the character byte the console reports with the key
    Columns row;
  } rows[] = {
      {"F1", 112, 0, {28, -30, -20, -10, -30}},
      {"F2", 113, 0, {-1, -31, -21, -11, -31}},
      {"F3", 114, 0, {-2, -32, -22, -12, -32}},
      {"F4", 115, 0, {-3, -33, -23, -13, -33}},
      {"F5", 116, 0, {-4, -34, -24, -14, -34}},
      {"F6", 117, 0, {-5, -35, -25, -15, -35}},
      {"F7", 118, 0, {-6, -36, -26, -16, -36}},
      {"F8", 119, 0, {-7, -37, -27, -17, -37}},
      {"F9", 120, 0, {-8, -38, -28, -18, -38}},
      {"F10", 121, 0, {-9, -39, -29, -19, -39}},
      {"F11", 122, 0, {-40, -46, -44, -42, -46}},
      {"F12", 123, 0, {-41, -47, -45, -43, -47}},
      {"Up", 38, 0, {5, 408, 397, 425, 408}},
      {"Down", 40, 0, {24, 416, 401, 427, 416}},
      {"Left", 37, 0, {19, 411, 26, 424, 411}},
      {"Right", 39, 0, {4, 413, 2, 426, 413}},
      {"Ins", 45, 0, {22, 418, 402, 428, 418}},
      {"Del", 46, 0, {7, 419, 403, 429, 419}},
      {"Home", 36, 0, {1, 407, 29, 430, 407}},
      {"End", 35, 0, {6, 415, 23, 431, 415}},
      {"PgUp", 33, 0, {18, 409, 31, 432, 409}},
      {"PgDn", 34, 0, {3, 417, 30, 433, 417}},
      {"Backspace", 8, 8, {8, 270, 127, 0, 270}},
      {"Tab", 9, 9, {9, 421, 404, 271, 421}},
      {"Esc", 27, 27, {27, 257, 27, 0, 421}},
      {"Enter", 13, 13, {13, 284, 10, 434, 284}},
      {"keypad *", 106, '*', {42, 311, 406, 0, 311}},
      {"keypad +", 107, '+', {43, 334, 400, 0, 334}},
      {"keypad -", 109, '-', {45, 330, 398, 0, 330}},
      {"keypad /", 111, '/', {47, 420, 405, 0, 420}},
      {"enhanced /? key", 191, '/', {47, 420, 405, 0, 420}},
  };
  for (const Special& r : rows) {
    const uint32_t enhanced = r.vk == 191 ? uint32_t{kEnhancedKey} : 0u;
    for (const ColumnCase& c : kColumnCases) {
      EXPECT_EQ(translate(r.vk, r.ch, c.modifiers | enhanced), expectedCell(r.row, c.cell))
          << r.name << " with " << c.name;
    }
    // Shift and Ctrl together give the character (423 on the Tab row), else the plain column.
    const int both = r.vk == 9 ? 423 : (r.ch != 0 ? r.ch : r.row.plain);
    EXPECT_EQ(translate(r.vk, r.ch, kShiftPressed | kRightCtrlPressed | enhanced), both)
        << r.name << " with Shift+Ctrl";
  }
}

// The cells of the character table that are not 0, by column; everything else falls back to
// the plain column, which is the character itself.
struct CharacterCells {
  std::map<char, int> alt;      // left and right Alt
  std::map<char, int> leftAlt;  // left Alt only
  std::map<char, int> ctrl;
};

CharacterCells characterCells() {
  CharacterCells cells;
  const std::map<char, int> letters = {
      {'A', 286}, {'B', 304}, {'C', 302}, {'D', 288}, {'E', 274}, {'F', 289}, {'G', 290},
      {'H', 291}, {'I', 279}, {'J', 292}, {'K', 293}, {'L', 294}, {'M', 306}, {'N', 305},
      {'O', 280}, {'P', 281}, {'Q', 272}, {'R', 275}, {'S', 287}, {'T', 276}, {'U', 278},
      {'V', 303}, {'W', 273}, {'X', 301}, {'Y', 277}, {'Z', 300}};
  for (const auto& [letter, code] : letters) {
    const char lower = static_cast<char>(letter - 'A' + 'a');
    cells.alt[letter] = cells.alt[lower] = code;
    cells.ctrl[letter] = cells.ctrl[lower] = letter - 'A' + 1;
  }
  const std::map<char, int> digits = {{'0', 385}, {'1', 376}, {'2', 377}, {'3', 378}, {'4', 379},
                                      {'5', 380}, {'6', 381}, {'7', 382}, {'8', 383}, {'9', 384}};
  cells.alt.insert(digits.begin(), digits.end());
  cells.ctrl.insert(
      {{'2', 259}, {'3', 27}, {'4', 28}, {'5', 29}, {'6', 30}, {'7', 31}, {'8', 127}});
  cells.leftAlt = {{'\'', 296}, {',', 307}, {'-', 386},  {'.', 308}, {'/', 309}, {';', 295},
                   {'=', 387},  {'[', 282}, {'\\', 299}, {']', 283}, {'^', 381}, {'`', 297},
                   {'{', 282},  {'|', 299}, {'}', 283},  {'~', 297}};
  cells.ctrl.insert(
      {{'\'', 7}, {'-', 398}, {'?', 309}, {'{', 27}, {'|', 28}, {'}', 29}, {'~', 297}});
  return cells;
}

// The row of a character (32 to 127) as the lists give it.
Columns characterRow(int c) {
  static const CharacterCells cells = characterCells();
  if (c == 127) return {127, 270, 127, 0, 270};
  const char ch = static_cast<char>(c);
  auto cell = [ch](const std::map<char, int>& m) {
    auto it = m.find(ch);
    return it == m.end() ? 0 : it->second;
  };
  const int alt = cell(cells.alt);
  return {c, alt != 0 ? alt : cell(cells.leftAlt), cell(cells.ctrl), 0, alt};
}

TEST(KeyTranslation, EveryCellOfTheCharacterTable) {
  for (int c = 32; c <= 127; ++c) {
    const Columns row = characterRow(c);
    for (const ColumnCase& cc : kColumnCases) {
      EXPECT_EQ(translate(0, static_cast<uint8_t>(c), cc.modifiers), expectedCell(row, cc.cell))
          << "character " << c << " ('" << static_cast<char>(c) << "') with " << cc.name;
    }
    // Shift and Ctrl together give the character as the console reports it.
    EXPECT_EQ(translate(0, static_cast<uint8_t>(c), kShiftPressed | kLeftCtrlPressed), c)
        << "character " << c << " with Shift+Ctrl";
  }
}

TEST(KeyTranslation, ControlBytesWithCtrlUseTheRowOf96More) {
  for (int c = 1; c <= 31; ++c) {
    const Columns row = characterRow(c + 96);
    for (const ColumnCase& cc : kColumnCases) {
      const bool ctrl = cc.modifiers & (kLeftCtrlPressed | kRightCtrlPressed);
      const int expected = ctrl ? expectedCell(row, cc.cell) : c;  // without Ctrl: the byte
      EXPECT_EQ(translate(0, static_cast<uint8_t>(c), cc.modifiers), expected)
          << "control byte " << c << " with " << cc.name;
    }
  }
}

TEST(KeyTranslation, OtherBytesAreThemselves) {
  for (int c = 128; c <= 255; ++c) {
    for (const ColumnCase& cc : kColumnCases) {
      EXPECT_EQ(translate(0, static_cast<uint8_t>(c), cc.modifiers), c)
          << "byte " << c << " with " << cc.name;
    }
  }
  EXPECT_EQ(translate(kVkShift, 0, kShiftPressed), 0);  // no character: no code
  EXPECT_EQ(translate(kVkOem2, '?', kEnhancedKey), 47);
  EXPECT_EQ(translate(kVkOem2, '/', 0), '/');    // the /? key itself is no special key
  EXPECT_EQ(translate(kVkDelete, '.', 0), '.');  // keypad Del with Num Lock
}

}  // namespace
}  // namespace przelicz
