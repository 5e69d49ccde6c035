// ColorTable: the colour pairs that drawing paints with, the reader of colour
// specifications ("W+/R", "0/7", "N/W,W+/B") and their text form.
//
// A colour value holds the attribute byte in bits 0-7 (foreground colour and intensity in
// bits 0-3, background in bits 4-7) and two underline marks that never reach the screen:
// bit 11 for the foreground side, bit 15 for the background side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace przelicz {

// The colour text a process starts with.
inline constexpr std::string_view kDefaultColorText = "W/N,N/W,N/N,N/N,N/W";

class ColorTable {
 public:
  // Five entries: standard, enhanced, border, background, unselected, at their defaults.
  ColorTable();

  // Applies a colour specification. Never fails: unknown characters are skipped, missing
  // pairs leave their entries as they were, a pair made only of unknown characters sets
  // its entry to black on black. The empty text restores the five defaults. The drawing
  // index goes back to the standard entry.
  void apply(std::string_view colorText);

  // The text form of all entries ("W+/R,N/W,N/N,N/N,N/W"); never longer than 63 bytes.
  std::string textForm() const;

  // The attribute byte that drawing uses.
  uint8_t drawingAttribute() const;

  const std::vector<int32_t>& entries() const { return entries_; }
  uint16_t index() const { return index_; }

 private:
  std::vector<int32_t> entries_;
  uint16_t index_ = 0;
};

}  // namespace przelicz
