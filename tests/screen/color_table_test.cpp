#include "screen/color_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_platform.h"
#include "screen/colors.h"
#include "screen/console_setup.h"
#include "screen/screen_state.h"
#include "tests/screen/screen_fixture.h"

namespace przelicz {
namespace {

TEST(ColorTable, SpecificationsSetTheStandardEntry) {
  struct Case {
    const char* colorText;
    int32_t value;
    const char* form;  // text form of entry 0
  } cases[] = {
      {"W+/R", 79, "W+/R"},
      {"0/7", 112, "N/W"},
      {"\"W+/N\"", 15, "W+/N"},  // the quotes are skipped like any unknown character
      {"\"RG+/N\"", 14, "GR+/N"},
      {"\"R+/N\"", 12, "R+/N"},
      {"N/W", 112, "N/W"},
      {"RG/N", 6, "GR/N"},
      {"GR/N", 6, "GR/N"},
      {"RB/N", 5, "BR/N"},
      {"bg/n", 3, "BG/N"},
      {"W/N+", 15, "W+/N"},  // the plus brightens the foreground wherever it stands
      {"W+/N", 15, "W+/N"},
      {"W/N*", 135, "W/N*"},  // the asterisk brightens the background wherever it stands
      {"W*/N", 135, "W/N*"},
      {"16", 0, "N/N"},  // only the low four bits of a number count
      {"0/15", 240, "N/W*"},
      {"W", 7, "W/N"},       // no slash: foreground only
      {"I", 112, "N/W"},     // inverse without slash
      {"I/", 7, "W/N"},      // inverse closing the foreground half
      {"U/N", 2049, "U/N"},  // underline without colour gets a blue foreground
      {"X/W", 112, "N/W"},   // blank clears the foreground
      {"\"", 0, "N/N"},      // nothing the reader knows: black on black
      {" ", 0, "N/N"},
      {"1234567/2", 32, "N/G"},    // a seventh digit is skipped
      {"00000023/4", 67, "BG/R"},  // ... and the digits after it start a new run
      {"0000012/4", 65, "B/R"},
  };
  for (const Case& c : cases) {
    ColorTable t;
    t.apply(c.colorText);
    EXPECT_EQ(t.entries()[0], c.value) << c.colorText;
    EXPECT_EQ(t.textForm().substr(0, t.textForm().find(',')), c.form) << c.colorText;
    EXPECT_EQ(t.drawingAttribute(), c.value & 0xFF) << c.colorText;
    EXPECT_EQ(t.entries().size(), 5u) << c.colorText;
  }
}

TEST(ColorTable, PairCountsDecideTheUnselectedEntryAndTheSize) {
  // Each case starts from a table whose entries differ from the defaults, so that the
  // entries a specification leaves alone show.
  struct Case {
    const char* colorText;
    const char* form;
  } cases[] = {
      {"W,W+", "W/N,W+/N,G/B,BG/R,W+/N"},            // 2 pairs: entry 4 copied from entry 1
      {"W,W+,R", "W/N,W+/N,R/N,BG/R,W+/N"},          // 3 pairs: the same
      {"W", "W/N,R/W,G/B,BG/R,W/B"},                 // 1 pair: not
      {"W,W+,R,B", "W/N,W+/N,R/N,B/N,W/B"},          // 4 pairs: not
      {",B/W", "B/G,B/W,G/B,BG/R,B/W"},              // an empty pair keeps its entry
      {"R/B,,", "R/B,R/W,G/B,BG/R,R/W"},             // 3 pairs, two of them empty
      {"", "W/N,N/W,N/N,N/N,N/W"},                   // the defaults again
      {"W,W,W,W,W,G/R", "W/N,W/N,W/N,W/N,W/N,G/R"},  // six pairs: six entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    ColorTable t;
    t.apply("B/G,R/W,G/B,BG/R,W/B");
    ASSERT_EQ(t.textForm(), "B/G,R/W,G/B,BG/R,W/B");
    t.apply(c.colorText);
    EXPECT_EQ(t.textForm(), c.form) << c.colorText;
    EXPECT_EQ(t.index(), 0);
  }
}

TEST(ColorTable, EmptyTextRestoresTheDefaultsOverAnything) {
  ColorTable t;
  t.apply("R/B,G/W,B/R,W/G,RB/BG");
  t.apply("");
  EXPECT_EQ(t.entries(), (std::vector<int32_t>{7, 112, 0, 0, 112}));
}

TEST(ColorTable, TextFormNeverPassesSixtyThreeBytes) {
  ColorTable t;
  std::string many;
  for (int i = 0; i < 12; ++i) many += "GR+/BR*,";
  t.apply(many);
  std::string form = t.textForm();
  EXPECT_LE(form.size(), 63u);
  EXPECT_EQ(form.substr(0, 16), "GR+/BR*,GR+/BR*,");
  EXPECT_EQ(form.size(), 63u);  // eight pairs of seven bytes and seven commas
}

TEST(ColorTable, UnderlineMarksSurviveOnlyInTheTextForm) {
  ColorTable t;
  t.apply("U/U");
  EXPECT_EQ(t.entries()[0], 2048 | 32768 | 1);
  EXPECT_EQ(t.drawingAttribute(), 1);
  EXPECT_EQ(t.textForm().substr(0, 3), "U/U");
}

TEST(SetColor, ReturnsTheFormBeforeTheCallAndKeepsTheSettingsText) {
  MemoryPlatform mem;
  testing::RecordingHandler handler;
  testing::TestScreenContext screen{mem, handler};
  consoleSetup(screen);
  EXPECT_EQ(SETCOLOR(screen), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SETCOLOR(screen, Value::text("W+/R")), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SETCOLOR(screen), "W+/R,N/W,N/N,N/N,N/W");
  EXPECT_EQ(screenState(screen).colorText, "W+/R,N/W,N/N,N/N,N/W");
  EXPECT_EQ(drawingAttribute(screen), 79);
  // Other kinds only read.
  EXPECT_EQ(SETCOLOR(screen, Value::integer(7)), "W+/R,N/W,N/N,N/N,N/W");
  EXPECT_EQ(drawingAttribute(screen), 79);
  SETCOLOR(screen, Value::text(""));
  EXPECT_EQ(SETCOLOR(screen), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_TRUE(ISCOLOR(screen));
}

}  // namespace
}  // namespace przelicz
