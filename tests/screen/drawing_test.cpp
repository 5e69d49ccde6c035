// The drawing primitives on the memory console: what reaches the console, the output
// position and the cursor.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.h"

namespace przelicz {
namespace {

// The count is of copies, not bytes: s may be a multi-byte character such as "═", and repeat("═",
// 41) gives 41 of them. An n of zero or less gives an empty text.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using Drawing = ScreenTest;

// The frame spans rows 15 to 19 and columns 30 to 72, so it is 43 columns wide with 41 between the
// corners. The checks read one column further on both sides, where a dot shows that nothing
// spilled over.
TEST_F(Drawing, DoubleFrameOfTheMessageWindow) {
  SETCOLOR(screen, txt("W+/R"));
  // Taken after SETCOLOR, so that the difference measures DISPBOX alone.
  const int writesBefore = mem.console.cellWrites;
  DISPBOX(screen, longInteger(15), longInteger(30), longInteger(19), longInteger(72),
          longInteger(2));
  EXPECT_EQ(mem.console.cellWrites, writesBefore + 1);  // one write for the whole frame

  EXPECT_EQ(mem.console.text(15, 30, 72), "╔" + repeat("═", 41) + "╗");
  for (int r = 16; r <= 18; ++r) {
    EXPECT_EQ(mem.console.text(r, 29, 73), ".║" + repeat(".", 41) + "║.") << r;
    // The attribute reads as two hex digits per cell, background first: W+/R is bright white (F)
    // on red (4), hence 4F. Untouched cells keep 07.
    EXPECT_EQ(mem.console.attributes(r, 30, 30), "4F");
    EXPECT_EQ(mem.console.attributes(r, 31, 71), repeat("07", 41));  // the inside untouched
  }
  EXPECT_EQ(mem.console.text(19, 30, 72), "╚" + repeat("═", 41) + "╝");
  EXPECT_EQ(mem.console.bytes(15, 30, 31), "\xC9\xCD");  // the code page bytes themselves
  EXPECT_EQ(mem.console.attributes(15, 30, 72), repeat("4F", 43));
  EXPECT_EQ(mem.console.attributes(19, 30, 72), repeat("4F", 43));
  // The position ends on the first cell inside the frame, one row below and one column right of
  // its top left corner: 15,30 gives 16,31.
  EXPECT_EQ(position(), std::make_pair(16, 31));
}

// Every case draws on its own console filled with dots, so a dot in a picture is a cell the frame
// did not write, while a space is a cell it blanked.
TEST_F(Drawing, FrameCases) {
  struct Case {
    const char* name;
    int top, left, bottom, right;
    // A number picks a line style (1 single, 2 double); a text supplies the characters. Its first
    // eight bytes go clockwise from the top left corner and the ninth fills the inside:
    // "12345678#" gives the rows 1223, 8##4 and 7665. A single byte serves for the whole border,
    // and the inside then stays as it was.
    Value frame;
    const char* picture;  // rows 0-4, columns 0-7 of an 8 x 5 screen
    // Frames of one row or one column still move the position by one in both directions: 2,1 gives
    // 3,2. The frame from -1,-2 expects 0,0, since a column of -1 cannot stand. Crossed edges draw
    // nothing and leave the position at 0,0.
    std::pair<int, int> position;
  } cases[] = {
      {"single",
       1,
       1,
       3,
       5,
       longInteger(1),
       "........\n.┌───┐..\n.│...│..\n.└───┘..\n........\n",
       {2, 2}},
      {"one byte",
       1,
       1,
       3,
       4,
       txt("*"),
       "........\n.****...\n.*..*...\n.****...\n........\n",
       {2, 2}},
      {"empty text blanks all",
       1,
       1,
       3,
       4,
       txt(""),
       "........\n.    ...\n.    ...\n.    ...\n........\n",
       {2, 2}},
      {"ninth byte fills",
       0,
       0,
       2,
       3,
       txt("12345678#"),
       "1223....\n8##4....\n7665....\n........\n........\n",
       {1, 1}},
      {"one row",
       2,
       1,
       2,
       4,
       longInteger(2),
       "........\n........\n.════...\n........\n........\n",
       {3, 2}},
      {"one column",
       1,
       2,
       3,
       2,
       longInteger(2),
       "........\n..║.....\n..║.....\n..║.....\n........\n",
       {2, 3}},
      {"cut by the screen",
       -1,
       -2,
       2,
       9,
       longInteger(1),
       "........\n........\n────────\n........\n........\n",
       {0, 0}},
      {"negative bottom is past the screen",
       3,
       5,
       -1,
       7,
       longInteger(1),
       "........\n........\n........\n.....┌─┐\n.....│.│\n",
       {4, 6}},
      {"bottom above top",
       3,
       1,
       1,
       4,
       longInteger(1),
       "........\n........\n........\n........\n........\n",
       {0, 0}},
      {"right left of left",
       1,
       5,
       3,
       2,
       longInteger(1),
       "........\n........\n........\n........\n........\n",
       {0, 0}},
  };
  for (const Case& c : cases) {
    MemoryPlatform m;
    // The small console replaces the default one before consoleSetup, so that setup and drawing
    // both work with 5 rows and 8 columns. A negative bottom is then past row 4, which is why that
    // case shows a frame without its lower edge.
    m.console = MemoryConsole(5, 8);
    for (ConsoleCell& cell : m.console.cells) cell.ch = '.';
    Process p{m.platform};
    consoleSetup(p);
    DISPBOX(p, longInteger(c.top), longInteger(c.left), longInteger(c.bottom), longInteger(c.right),
            c.frame);
    std::string got;
    for (int r = 0; r < 5; ++r) got += m.console.text(r) + "\n";
    EXPECT_EQ(got, c.picture) << c.name;
    EXPECT_EQ(std::make_pair(ROW(p), COL(p)), c.position) << c.name;
  }
}

TEST_F(Drawing, FrameNeedsFourNumbersAndUsesItsColourOnlyForTheCall) {
  // The text "3" is not converted to a number, so the call draws nothing, and row 1 keeps its
  // dots.
  DISPBOX(screen, longInteger(1), longInteger(1), txt("3"), longInteger(5));
  EXPECT_EQ(row(1), repeat(".", 80));
  DISPBOX(screen, longInteger(1), longInteger(1), longInteger(3), longInteger(5), longInteger(2),
          txt("GR+/B"));
  // GR+/B is yellow (E) on blue (1). The colour given with the call applies to that frame, and the
  // default list read back below is unchanged.
  EXPECT_EQ(mem.console.attributes(1, 1, 1), "1E");
  EXPECT_EQ(SETCOLOR(screen), "W/N,N/W,N/N,N/N,N/W");
}

TEST_F(Drawing, ScrollClearsAndMovesRegions) {
  // Without arguments the region is the whole 25 x 80 screen, and it is blanked rather than moved.
  SCROLL(screen);
  EXPECT_EQ(picture(0, 0, 24, 79), repeat(repeat(" ", 80) + "\n", 25));
  EXPECT_EQ(mem.console.attributes(24), repeat("07", 80));

  struct Case {
    const char* name;
    // Positive rows and cols move the contents up and left, negative ones down and right, and 0
    // with 0 blanks the region. With "up one" the inner rows ghi, lmn, qrs become lmn, qrs and a
    // blank row; letters outside columns 1 to 3 stay put. A shift larger than the region leaves
    // just blanks.
    int top, left, bottom, right, rows, cols;
    const char* picture;  // the 6 x 5 screen, which starts as the letters below
  } cases[] = {
      {"clear", 1, 1, 3, 3, 0, 0, "abcde\nf   j\nk   o\np   t\nuvwxy\nABCDE\n"},
      {"up one", 1, 1, 3, 3, 1, 0, "abcde\nflmnj\nkqrso\np   t\nuvwxy\nABCDE\n"},
      {"down one", 1, 1, 3, 3, -1, 0, "abcde\nf   j\nkghio\nplmnt\nuvwxy\nABCDE\n"},
      {"left one", 1, 1, 3, 3, 0, 1, "abcde\nfhi j\nkmn o\nprs t\nuvwxy\nABCDE\n"},
      {"right one", 1, 1, 3, 3, 0, -1, "abcde\nf ghj\nk lmo\np qrt\nuvwxy\nABCDE\n"},
      {"up and left", 0, 0, 5, 4, 2, 2, "mno  \nrst  \nwxy  \nCDE  \n     \n     \n"},
      {"more than the region", 1, 1, 3, 3, 5, 0, "abcde\nf   j\nk   o\np   t\nuvwxy\nABCDE\n"},
      {"bottom above top", 3, 0, 1, 4, 0, 0, "abcde\nfghij\nklmno\npqrst\nuvwxy\nABCDE\n"},
      {"held to the screen", 30, 0, 40, 4, 0, 0, "abcde\nfghij\nklmno\npqrst\nuvwxy\n     \n"},
  };
  // Thirty different letters, one per cell, so that a wrong picture tells where a misplaced cell
  // came from.
  const char* letters = "abcdefghijklmnopqrstuvwxyABCDE";
  for (const Case& c : cases) {
    MemoryPlatform m;
    m.console = MemoryConsole(6, 5);
    // The cells lie row by row, so index 5 * row + column: the g at row 1, column 1 is index 6.
    // The letters must be there before the process scrolls them.
    for (int i = 0; i < 30; ++i) m.console.cells[i].ch = static_cast<uint8_t>(letters[i]);
    Process p{m.platform};
    consoleSetup(p);
    // A position inside the region and away from 0,0, so that a SCROLL that moved or reset it
    // would fail the last check of the loop.
    SETPOS(p, longInteger(2), longInteger(2));
    SCROLL(p, longInteger(c.top), longInteger(c.left), longInteger(c.bottom), longInteger(c.right),
           longInteger(c.rows), longInteger(c.cols));
    std::string got;
    for (int r = 0; r < 6; ++r) got += m.console.text(r) + "\n";
    EXPECT_EQ(got, c.picture) << c.name;
    EXPECT_EQ(std::make_pair(ROW(p), COL(p)), std::make_pair(2, 2)) << c.name;
  }
}

TEST_F(Drawing, SavedRegionsComeBackExactly) {
  // Puts known characters inside the region, with no colour given, so that they carry the default
  // attribute 07.
  DEVOUT(screen, txt("under the window"), Value(), longInteger(17), longInteger(35));
  const std::string saved =
      SAVESCREEN(screen, longInteger(15), longInteger(30), longInteger(20), longInteger(72));
  // Six rows of 43 cells at two bytes a cell, the character and then its attribute: 516 bytes.
  EXPECT_EQ(saved.size(), 6u * 43u * 2u);
  // The same corners in opposite order must give the same bytes, so a saved region does not depend
  // on which corner came first.
  EXPECT_EQ(SAVESCREEN(screen, longInteger(20), longInteger(72), longInteger(15), longInteger(30)),
            saved);
  // The text starts at row 17, column 35, which is row 2, column 5 of the region: byte 2 * (2 * 43
  // + 5) = 182. The literal is split before the d because d is a hex digit and would otherwise be
  // read as part of \x07.
  EXPECT_EQ(saved.substr(2 * (2 * 43 + 5), 6), std::string("u\x07n\x07"
                                                           "d\x07",
                                                           6));

  const std::string before = picture(15, 30, 20, 72);
  SETPOS(screen, longInteger(3), longInteger(4));
  SETCOLOR(screen, txt("W+/R"));
  DISPBOX(screen, longInteger(15), longInteger(30), longInteger(19), longInteger(72),
          longInteger(2));
  // DISPBOX has moved the position to 16,31. It is set back here so that the later check shows
  // RESTSCREEN leaving it alone.
  SETPOS(screen, longInteger(3), longInteger(4));
  RESTSCREEN(screen, longInteger(15), longInteger(30), longInteger(20), longInteger(72),
             txt(saved));
  EXPECT_EQ(picture(15, 30, 20, 72), before);
  // The frame had coloured this row 4F, so the return of 07 shows that attributes come back along
  // with characters.
  EXPECT_EQ(mem.console.attributes(15, 30, 72), repeat("07", 43));
  EXPECT_EQ(position(), std::make_pair(3, 4));

  // A text that is not a saved region's size: only the cells it covers come back.
  RESTSCREEN(screen, longInteger(0), longInteger(0), longInteger(0), longInteger(9),
             txt("A\x1F"
                 "B\x1F"
                 "C"));
  // Five bytes are two whole cells and a lone character. The C has no attribute and is dropped, so
  // the third cell keeps its dot and its 07.
  EXPECT_EQ(mem.console.text(0, 0, 3), "AB..");
  EXPECT_EQ(mem.console.attributes(0, 0, 2), "1F1F07");
  RESTSCREEN(screen, longInteger(0), longInteger(0), longInteger(0), longInteger(9),
             longInteger(5));  // not a text: nothing
  EXPECT_EQ(mem.console.text(0, 0, 3), "AB..");
}

TEST_F(Drawing, SetPosAdjustsPositionsOffTheScreen) {
  struct Case {
    // A negative column counts back into the rows above: 5,-81 is 5 * 80 - 81 = 319, which is row
    // 3, column 79. A row that ends up negative is held at 0. Values past the far edges are held
    // one beyond the last row or column, at 25 or 80, and there the cursor is hidden.
    int row, col, wantRow, wantCol;
    bool cursorShown;
  } cases[] = {
      {5, -1, 4, 79, true},   {0, -1, 0, 79, true},  {5, -81, 3, 79, true},
      {-3, 5, 0, 5, true},    {30, 5, 25, 5, false}, {10, 100, 10, 80, false},
      {24, 79, 24, 79, true}, {0, 0, 0, 0, true},    {25, 80, 25, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    SETPOS(screen, longInteger(c.row), longInteger(c.col));
    EXPECT_EQ(position(), std::make_pair(c.wantRow, c.wantCol)) << c.row << "," << c.col;
    EXPECT_EQ(mem.console.cursorVisible, c.cursorShown) << c.row << "," << c.col;
    // For a hidden cursor the console's own cursor place is not checked, since just the logical
    // position is defined there.
    if (c.cursorShown) {
      EXPECT_EQ(mem.console.cursorRow, c.wantRow);
      EXPECT_EQ(mem.console.cursorCol, c.wantCol);
    }
  }
  SETPOS(screen, txt("1"), longInteger(2));  // not numeric: nothing
  // Still the position from the last case of the table.
  EXPECT_EQ(position(), std::make_pair(25, 80));
  // The fraction is cut towards zero: 3.9 gives 3, and -0.5 gives 0 rather than a negative column
  // that would step back a row.
  SETPOS(screen, Value::floating(3.9, 1), Value::floating(-0.5, 1));  // integer parts
  EXPECT_EQ(position(), std::make_pair(3, 0));
}

TEST_F(Drawing, DevoutWritesAtThePositionAndCutsAtTheEdge) {
  // The text has 16 characters, so it fills columns 43 to 58 and leaves the position at 59.
  DEVOUT(screen, txt("NIE ktos pracuje"), Value(), longInteger(17), longInteger(43));
  EXPECT_EQ(mem.console.text(17, 42, 59), ".NIE ktos pracuje.");
  EXPECT_EQ(position(), std::make_pair(17, 59));

  DEVOUT(screen, txt(""), Value(), longInteger(3),
         longInteger(3));  // positions first, writes nothing
  EXPECT_EQ(position(), std::make_pair(3, 3));
  DEVOUT(screen, txt(""));
  EXPECT_EQ(position(), std::make_pair(3, 3));

  DEVOUT(screen, txt("0123456789"), txt("W+/B"), longInteger(5), longInteger(75));
  EXPECT_EQ(mem.console.text(5, 74, 79), ".01234");
  EXPECT_EQ(mem.console.text(6, 0, 4), ".....");  // never continued on the next row
  EXPECT_EQ(mem.console.attributes(5, 75, 79), repeat("1F", 5));
  // The position moves by the full length of the text, 75 + 10, although five characters were cut.
  // Unlike SETPOS, DEVOUT does not hold the column at 80.
  EXPECT_EQ(position(), std::make_pair(5, 85));
  EXPECT_FALSE(mem.console.cursorVisible);
  EXPECT_EQ(SETCOLOR(screen), "W/N,N/W,N/N,N/N,N/W");
  const int writes = mem.console.cellWrites;
  // Starting beyond the right edge, the call neither reaches the console nor moves the position
  // any further.
  DEVOUT(screen, txt("more"));
  EXPECT_EQ(mem.console.cellWrites, writes);
  EXPECT_EQ(position(), std::make_pair(5, 85));

  DEVOUT(screen, Value::logical(true), Value(), longInteger(0), longInteger(0));
  // The logical value is written as the three characters ".T."; the last dot is the background in
  // column 3.
  EXPECT_EQ(mem.console.text(0, 0, 3), ".T..");
  EXPECT_TRUE(mem.console.cursorVisible);  // back on the screen
}

TEST_F(Drawing, TeletypeOutput) {
  SETPOS(screen, longInteger(2), longInteger(0));
  // The values are separated by one space, and the byte 7 in the last one takes no cell: "ab",
  // ".F." and "cd" fill columns 0 to 8.
  QQOUT(screen, {txt("ab"), Value::logical(false),
                 txt("c\x07"
                     "d")});
  EXPECT_EQ(mem.console.text(2, 0, 9), "ab .F. cd.");
  EXPECT_EQ(position(), std::make_pair(2, 9));

  // QOUT moves to the start of the next row before it writes, QQOUT does not. The backspace steps
  // back over the x, and y takes its cell.
  QOUT(screen, {txt("x\by")});
  EXPECT_EQ(mem.console.text(3, 0, 2), "y..");
  QOUT(screen);
  EXPECT_EQ(position(), std::make_pair(4, 0));

  // The carriage return goes back to column 0 without erasing, so "tw" replaces "on" and the e
  // remains. The line feed goes to the start of the next row, not straight down.
  QQOUT(screen, {txt("one\rtw\nthree")});
  EXPECT_EQ(mem.console.text(4, 0, 3), "twe.");
  EXPECT_EQ(mem.console.text(5, 0, 5), "three.");

  SETPOS(screen, longInteger(7), longInteger(0));
  QQOUT(screen, {txt("\b")});  // back over the start of a row: end of the row above
  EXPECT_EQ(position(), std::make_pair(6, 79));
  SETPOS(screen, longInteger(0), longInteger(0));
  QQOUT(screen, {txt("\b")});
  // At the top left corner there is no row above, so the backspace has no effect.
  EXPECT_EQ(position(), std::make_pair(0, 0));

  SETPOS(screen, longInteger(8), longInteger(78));
  QQOUT(screen, {txt("wrap")});  // a byte in the last column moves on to the next row
  EXPECT_EQ(mem.console.text(8, 78, 79), "wr");
  EXPECT_EQ(mem.console.text(9, 0, 2), "ap.");
}

TEST_F(Drawing, TeletypeScrollsAtTheBottom) {
  DEVOUT(screen, txt("top line"), Value(), longInteger(0), longInteger(0));
  DEVOUT(screen, txt("second"), Value(), longInteger(1), longInteger(0));
  SETPOS(screen, longInteger(24), longInteger(79));
  // Filling the very last cell scrolls at once instead of waiting for the next byte: "top line" is
  // lost, Z ends up in row 23, and the position is at the start of the fresh bottom row.
  QQOUT(screen, {txt("Z")});
  EXPECT_EQ(mem.console.text(0, 0, 7), "second..");
  EXPECT_EQ(mem.console.text(23, 78, 79), ".Z");
  EXPECT_EQ(row(24), repeat(" ", 80));
  EXPECT_EQ(position(), std::make_pair(24, 0));

  // The line change that QOUT makes first scrolls once more from row 24, which leaves the blank
  // row above "last".
  QOUT(screen, {txt("last")});
  EXPECT_EQ(mem.console.text(22, 78, 79), ".Z");
  EXPECT_EQ(mem.console.text(23, 0, 4), "     ");
  EXPECT_EQ(mem.console.text(24, 0, 4), "last ");
}

TEST_F(Drawing, CursorStyles) {
  // SETCURSOR returns the style in force before the call, so the results below also prove that 5,
  // -1 and a text were ignored: style 1 is still reported.
  EXPECT_EQ(SETCURSOR(screen), 1);
  EXPECT_EQ(mem.console.cursorShapes, 0);  // style 1 at start sends nothing
  EXPECT_EQ(SETCURSOR(screen, longInteger(5)), 1);
  EXPECT_EQ(SETCURSOR(screen, longInteger(-1)), 1);
  EXPECT_EQ(SETCURSOR(screen, txt("2")), 1);
  EXPECT_EQ(mem.console.cursorShapes, 0);

  EXPECT_EQ(SETCURSOR(screen, longInteger(3)), 1);
  EXPECT_EQ(mem.console.cursorSize, 99);
  EXPECT_TRUE(mem.console.cursorVisible);

  // Hiding takes effect inside a batch; showing waits for its end.
  DISPBEGIN(screen);
  SETCURSOR(screen, longInteger(0));
  EXPECT_FALSE(mem.console.cursorVisible);
  SETCURSOR(screen, longInteger(4));
  EXPECT_FALSE(mem.console.cursorVisible);
  DISPEND(screen);
  EXPECT_TRUE(mem.console.cursorVisible);
  EXPECT_EQ(mem.console.cursorSize, 66);

  // A style set while the position is off the screen shows when it comes back.
  SETPOS(screen, longInteger(25), longInteger(0));
  // With the position on row 25 the style is stored but the cursor stays hidden; the SETPOS back
  // onto the screen applies the size.
  SETCURSOR(screen, longInteger(2));
  EXPECT_FALSE(mem.console.cursorVisible);
  SETPOS(screen, longInteger(1), longInteger(1));
  EXPECT_TRUE(mem.console.cursorVisible);
  EXPECT_EQ(mem.console.cursorSize, 50);
}

TEST_F(Drawing, BatchesReachTheConsoleInOneWrite) {
  const int writes = mem.console.cellWrites;
  DISPBEGIN(screen);
  DISPBEGIN(screen);
  // Batches nest by counting, so two DISPEND calls are needed before anything is written. After
  // the first one the console still shows the old dot.
  EXPECT_EQ(DISPCOUNT(screen), 2);
  SCROLL(screen, longInteger(2), longInteger(2), longInteger(4), longInteger(10));
  DEVOUT(screen, txt("x"), Value(), longInteger(3), longInteger(3));
  DISPBOX(screen, longInteger(2), longInteger(2), longInteger(4), longInteger(10));
  DISPEND(screen);
  EXPECT_EQ(mem.console.cellWrites, writes);
  EXPECT_EQ(mem.console.text(3, 3, 3), ".");
  DISPEND(screen);
  EXPECT_EQ(mem.console.cellWrites, writes + 1);
  // Three drawings meet here: the frame's left edge in column 2, the x from DEVOUT, and a blank
  // from SCROLL. The frame came last but leaves its inside alone. With no frame argument it is a
  // single line.
  EXPECT_EQ(mem.console.text(3, 2, 4), "│x ");
  DISPEND(screen);  // no batch open: nothing happens
  EXPECT_EQ(DISPCOUNT(screen), 0);
}

TEST(DrawingWithoutConsole, NothingIsDrawnButColoursWork) {
  MemoryPlatform mem;
  mem.console.outputAvailable = false;
  testing::RecordingHandler handler;
  testing::TestScreenContext screen{mem, handler};
  consoleSetup(screen);
  // Without output the screen counts as a single cell at 0,0, which is why SAVESCREEN below
  // returns one cell of two bytes for a much larger region.
  EXPECT_EQ(MAXROW(screen), 0);
  EXPECT_EQ(MAXCOL(screen), 0);
  SETCOLOR(screen, txt("W+/R"));
  DISPBOX(screen, longInteger(15), longInteger(30), longInteger(19), longInteger(72),
          longInteger(2));
  SCROLL(screen);
  DEVOUT(screen, txt("NIE brak as.dbf"), Value(), longInteger(17), longInteger(44));
  QOUT(screen, {txt("report")});
  EXPECT_EQ(mem.console.cellWrites, 0);
  EXPECT_EQ(mem.console.cursorShapes + mem.console.cursorMoves, 0);
  EXPECT_EQ(SAVESCREEN(screen, longInteger(15), longInteger(30), longInteger(20), longInteger(72)),
            std::string(2, '\0'));
  // The colour setting lives apart from the console. A text with one pair replaces the first pair
  // and leaves the other four at their defaults.
  EXPECT_EQ(SETCOLOR(screen), "W+/R,N/W,N/N,N/N,N/W");
}

}  // namespace
}  // namespace przelicz
