// Code-page tables: input rows against the system's iconv, the cp866 mapping,
// the output tables and the class tables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "input/codepage.h"
#include "test_support.h"

using namespace muldo;

namespace {

// Serves two ends: the name handed to iconv and the label printed when an expectation fails.
const char* IconvName(int cp) {
  switch (cp) {
    case WIN: return "CP1251";
    case DOS: return "CP866";
    case KOI: return "KOI8-R";
    case MAC: return "MACCYRILLIC";
    case ISO: return "ISO-8859-5";
  }
  return "";
}

// The character iconv gives for one byte of cp, 0 when it gives none.
char16_t IconvChar(int cp, uint8_t b) {
  // The target encoding names its byte order, so iconv writes no byte order mark. A character of
  // the basic plane is then exactly two bytes, and any other length means there was no single
  // character.
  const std::string out =
      testsupport::ConvertText(std::string(1, static_cast<char>(b)), "UTF-16LE", IconvName(cp));
  // The low byte comes first: byte 0xC0 of CP1251 gives 10 04, so 0x10 | 0x04 << 8 = 0x0410. The
  // uint8_t casts matter where char is signed: a low byte of 0x80 or more would otherwise extend
  // its sign over the high byte.
  return out.size() == 2 ? static_cast<char16_t>(uint8_t(out[0]) | uint8_t(out[1]) << 8) : 0;
}

// Makes a std::string of the C string, so that EXPECT_EQ compares the text and not two pointers.
std::string Dos(char16_t c) { return UnicodeToDos(c); }

}  // namespace

TEST(ByteToUnicode, RowsAreThePublishedCodePagesWithTheListedDifferences) {
  // Code page, then byte, then the character expected in place of the one iconv gives. A wanted
  // change to an input row has to be entered here as well.
  std::map<int, std::map<int, char16_t>> differences = {
      {WIN, {{0x98, 0x25A0}}},
      {DOS, {{0xF9, 0x2022}}},
      {KOI,
       {{0x95, 0x2022},
        {0xA4, 0x0454},
        {0xA6, 0x0456},
        {0xA7, 0x0457},
        {0xAD, 0x0453},
        {0xAE, 0x045E},
        {0xB4, 0x0404},
        {0xB6, 0x0406},
        {0xB7, 0x0407},
        {0xBD, 0x0403},
        {0xBE, 0x040E}}},
      {MAC, {{0xA2, 0x00A2}, {0xB6, 0x2202}, {0xFF, 0x00A4}}},
      {ISO, {}},
  };
  // The characters of ISO bytes 0x80 to 0x9F in byte order. iconv gives C1 control characters for
  // these bytes, so the whole range has to be listed.
  const char16_t isoBox[32] = {0x2567, 0x2568, 0x2564, 0x2561, 0x2562, 0x2556, 0x2555, 0x2565,
                               0x2559, 0x2558, 0x2552, 0x255C, 0x255B, 0x255E, 0x255F, 0x2553,
                               0x2554, 0x2557, 0x255D, 0x255A, 0x2550, 0x2551, 0x2566, 0x2563,
                               0x2569, 0x2560, 0x256C, 0x2591, 0x2592, 0x2593, 0x256B, 0x256A};
  // The position in the array is the byte less 0x80: isoBox[20], U+2550, becomes the character of
  // byte 0x94.
  for (int i = 0; i < 32; ++i) differences[ISO][0x80 + i] = isoBox[i];
  // Counting from WIN to ISO relies on the five constants being consecutive numbers in that order.
  // The later loops of this kind rely on it too.
  for (int cp = WIN; cp <= ISO; ++cp) {
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(CharToUnicode(b, cp), b);
    for (int b = 0x80; b < 0x100; ++b) {
      auto d = differences[cp].find(b);
      // A listed difference wins over iconv. A byte iconv has no character for would be expected
      // as 0 unless it is listed, as WIN 0x98 is.
      char16_t want = d != differences[cp].end() ? d->second : IconvChar(cp, b);
      EXPECT_EQ(CharToUnicode(b, cp), want) << IconvName(cp) << " byte " << std::hex << b;
    }
  }
}

TEST(UnicodeToDos, MapsByTheTable) {
  struct Case {
    char16_t c;
    // A string and not a byte, because one character may become several bytes or none: U+2026
    // gives three dots and U+00AD gives nothing.
    std::string want;
  };
  // Where a hex escape is followed by a letter that is also a hex digit, the literal is split in
  // two, as for U+2114. Written together, "\x8Fb" would be read as one escape with three digits.
  const Case cases[] = {
      // ASCII, with the three exceptions
      {u'A', "A"},
      {u'~', "~"},
      {0x001E, "-"},
      {0x0060, "'"},
      {0x007F, "#"},
      {0x0000, ""},
      // blanks and the soft hyphen
      {0x00A0, "\xFF"},
      {0x2009, "\xFF"},
      {0x2000, "\xFF"},
      {0x200F, "\xFF"},
      {0x202A, "\xFF"},
      {0xFEFF, "\xFF"},
      {0xF020, "\xFF"},
      {0x00AD, ""},
      // dashes
      {0x2010, "#"},
      {0x2011, "-"},
      {0x2012, "#"},
      {0x2013, "-"},
      {0x2014, "-"},
      // Cyrillic
      {u'А', "\x80"},
      {u'я', "\xEF"},
      {0x0451, "\xF1"},
      {0x0401, "\xF0"},
      {0x0456, "i"},
      {0x0491, "\xA3"},
      {0x0490, "\x83"},
      {0x0462, "\x9A"},
      {0x04E9, "\xE4"},
      {0x04EE, "\xF6"},
      {0x0460, "#"},
      // the DOS row
      {0x2022, "\xF9"},
      {0x2219, "\xFA"},
      {0x00B7, "\xFA"},
      {0x221A, "\xFB"},
      {0x2116, "\xFC"},
      {0x25A0, "\xFE"},
      {0x2500, "\xC4"},
      {0x2593, "\xB2"},
      // Windows-1252 positions and Latin-1
      {0x0080, "E"},
      {0x0085, "..."},
      {0x0093, "\""},
      {0x0099, "TM"},
      {0x0081, "#"},
      {0x00A7, "\x15"},
      {0x00AB, "\""},
      {0x00BA, "\xF8"},
      {0x00A9, "(C)"},
      // Latin letters
      {0x00C0, "A"},
      {0x00E7, "c"},
      {0x0141, "L"},
      {0x0151, "o"},
      {0x0218, "S"},
      {0x1EAB, "a"},
      {0x00DF, "B"},
      {0x00FE, "p"},
      {0x017F, "f"},
      {0x0180, "\x9A"},
      {0x0182, "\x81"},
      {0x0254, "\xED"},
      {0x0292, "3"},
      {0x0294, "?"},
      {0x00C6, "AE"},
      {0x1E00, "#"},
      {0x02C7, "v"},
      {0x02DA, "\xF8"},
      {0x0301, "'"},
      {0x0323, "."},
      {0x0302, "#"},
      // Greek
      {0x0391, "\x80"},
      {0x0398, "\x94"},
      {0x0396, "Z"},
      {0x03B2, "B"},
      {0x03BB, "\xAB"},
      {0x03BE, "\xA5"},
      {0x0386, "A"},
      {0x1F08, "A"},
      {0x1F00, "a"},
      {0x1F88, "Ai"},
      // punctuation, symbols
      {0x2026, "..."},
      {0x201E, "\""},
      {0x2019, "'"},
      {0x2023, "\xFE"},
      {0x2028, "#"},
      {0x20AC, "E"},
      {0x2110, "g"},
      {0x2114,
       "\x8F"
       "b"},
      {0x2190, "<-"},
      {0x2191, "^"},
      {0x2197, "/"},
      {0x2198, "\\"},
      {0x2260, "!="},
      {0x2248, "~"},
      {0x2261, "="},
      {0x222A, "#"},
      {0x222B, "f"},
      {0x22A2, "\xC3"},
      {0x221B, "3\xFB"},
      {0x254C, "--"},
      {0x2575, "|"},
      {0x2576, "-"},
      {0x2501, "#"},
      {0x25A1, "\xFD"},
      {0x25CF, "\xF9"},
      {0x2400, "NUL"},
      {0x241F, "US"},
      {0x2424, "NL"},
      {0x263A, "o"},
      {0x2640, "O-+"},
      // private use and the Symbol font
      {0xF021, "!"},
      {0xF030, "0"},
      {0xF041, "A"},
      {0xF044, "\x84"},
      {0xF050, "\x8F"},
      {0xF06C, "\xAB"},
      {0xF022, "A"},
      {0xF024, "\x9D"},
      {0xF0B7, "\xF9"},
      {0xF0D6, "\xFB"},
      {0xF0A3, "<="},
      {0xF0E6, "/"},
      {0xF0E9, "\xDA"},
      {0xFB01, "fi"},
      {0xFDDE, "\xFF"},
      {0xFFFC, "[OBJ]"},
      // everything else
      {0x4E00, "#"},
      {0x3000, "#"},
      {0xCFFF, "#"},
      {0x05D0, "#"},
      {0xFFFF, "#"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dos(c.c), c.want) << "U+" << std::hex << int(c.c);
}

TEST(UnicodeToDos, EveryUnitGivesAtMostFiveBytes) {
  // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
  // end. ASSERT stops at the first long result instead of reporting thousands. The limit is
  // reached by U+FFFC, which gives "[OBJ]".
  for (int c = 0; c < 0x10000; ++c) ASSERT_LE(std::string(UnicodeToDos(c)).size(), 5u) << c;
}

TEST(UnicodeToDos, DosRowMapsBackToItsOwnByte) {
  // Starts at 0x80 because ASCII does not come back whole: U+0060 becomes an apostrophe. In the
  // upper half the exact character has to win over any look-alike, so 0xF9 reads as U+2022 and
  // must return as 0xF9.
  for (int b = 0x80; b < 0x100; ++b) EXPECT_EQ(Dos(CharToUnicode(b, DOS)), std::string(1, char(b))) << b;
}

TEST(UnicodeToDosChar, IsTheFirstByteOfTheResult) {
  EXPECT_EQ(UnicodeToDosChar(0x2026), '.');
  // The soft hyphen folds to an empty string, whose first byte is the terminating zero. A caller
  // therefore sees 0 for a character that leaves no output.
  EXPECT_EQ(UnicodeToDosChar(0x00AD), 0);
  EXPECT_EQ(UnicodeToDosChar(0x4E00), '#');
  // Compared as a number, so the result has to be unsigned: 0xF1 in a signed char would be -15 and
  // the two would differ.
  EXPECT_EQ(UnicodeToDosChar(0x0451), 0xF1);
}

TEST(DosToCodePage, ListedCases) {
  struct Case {
    uint8_t b;
    // The expected output byte for each code page. The dos column equals b in every row, since
    // narrow text is already cp866.
    uint8_t win, dos, koi, mac, iso;
  };
  const Case cases[] = {
      {0xC4, '-', 0xC4, 0x80, '-', '-'},     // ─
      {0xFF, 0xA0, 0xFF, 0x9A, 0xCA, 0xA0},  // no-break space
      {0xB0, ' ', 0xB0, 0x90, ' ', ' '},     // ░
      {0xB3, '|', 0xB3, 0x81, '|', '|'},     // │
      {0xDB, '_', 0xDB, 0x8D, '_', '_'},     // █
      {0xF9, 0x95, 0xF9, 0x95, 0xA5, '*'},   // •
      {0xFA, 0xB7, 0xFA, 0x9E, '.', '.'},    // ·
      {0xFB, 'V', 0xFB, 0x96, 0xC3, 'V'},    // √
      {0xFE, 0x98, 0xFE, 0x94, 0xCA, 0xA0},  // ■
      {0xFC, 0xB9, 0xFC, 'N', 0xDC, 0xF0},   // №
      {0xFD, 0xA4, 0xFD, '*', 0xFF, '*'},    // ¤
      {0xF8, 0xB0, 0xF8, 0x9C, 0xA1, 'o'},   // °
      {0xF0, 0xA8, 0xF0, 0xB3, 0xDD, 0xA1},  // Ё
      {0xF2, 0xAA, 0xF2, 0xFC, 0xB8, 0xA4},  // Є
      {0xF4, 0xAF, 0xF4, 'I', 0xBA, 0xA7},   // Ї
      {0xF7, 0xA2, 0xF7, 0xD5, 0xD9, 0xFE},  // ў
      {0xCE, '+', 0xCE, 0xBE, '+', '+'},     // ╬
      {0xD7, '+', 0xD7, 0xBD, '+', '+'},     // ╫
      {0xB7, '+', 0xB7, 0xA8, '+', '+'},     // ╖
      {0x41, 'A', 'A', 'A', 'A', 'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosToCodePage(c.b, WIN), c.win) << std::hex << int(c.b);
    EXPECT_EQ(DosToCodePage(c.b, DOS), c.dos) << std::hex << int(c.b);
    EXPECT_EQ(DosToCodePage(c.b, KOI), c.koi) << std::hex << int(c.b);
    EXPECT_EQ(DosToCodePage(c.b, MAC), c.mac) << std::hex << int(c.b);
    EXPECT_EQ(DosToCodePage(c.b, ISO), c.iso) << std::hex << int(c.b);
    // Numbers that name no code page, one below the range and one above it, leave the byte as it
    // is.
    EXPECT_EQ(DosToCodePage(c.b, 0), c.b);
    EXPECT_EQ(DosToCodePage(c.b, 9), c.b);
  }
  EXPECT_EQ(DosToWin(0xA0), 0xE0);
  EXPECT_EQ(DosToWin(0xF0), 0xA8);
}

// Every cp866 byte reaches each output code page as the same character, or as
// its listed substitute.
TEST(DosToCodePage, KeepsTheCharacterOrGivesTheSubstitute) {
  // Code page, then cp866 byte, then the character that the output byte must read back as. A byte
  // without an entry has to keep its own character.
  std::map<int, std::map<int, char16_t>> substitutes;
  auto box = [&](int cp) {
    const char* out =
        " --||||++||+++++"
        "+--+-+||++--|-+-"
        "---++++++++_____";
    // The string holds one character for each byte from 0xB0 to 0xDF, 16 to a row. Byte 0xDB is at
    // position 43, the twelfth of the third row, which is the underscore.
    for (int b = 0xB0; b < 0xE0; ++b) substitutes[cp][b] = out[b - 0xB0];
  };
  // KOI is left out because it has box-drawing characters of its own. Only the cp866 lines it
  // lacks are listed for it below.
  box(WIN);
  box(MAC);
  box(ISO);
  substitutes[WIN][0xFB] = 'V';
  substitutes[MAC][0xFA] = '.';
  substitutes[MAC][0xFE] = 0x00A0;  // the Macintosh no-break space
  for (auto [b, c] : std::map<int, char16_t>{
           {0xF8, 'o'}, {0xF9, '*'}, {0xFA, '.'}, {0xFB, 'V'}, {0xFD, '*'}, {0xFE, 0x00A0}})
    substitutes[ISO][b] = c;
  // The value is what the KOI input row reads, not what the byte was meant to look like. Thus 0xCE
  // goes out as KOI byte 0xBE, and that row reads 0xBE as U+040E.
  for (auto [b, c] : std::map<int, char16_t>{{0xB6, 0x2563},
                                             {0xB7, 0x2557},
                                             {0xB8, 0x2557},
                                             {0xBC, 0x255B},
                                             {0xBD, 0x255B},
                                             {0xD1, 0x2566},
                                             {0xD2, 0x2566},
                                             {0xD6, 0x2554},
                                             {0xCE, 0x040E},
                                             {0xD7, 0x0403},
                                             {0xF2, u'Э'},
                                             {0xF3, u'э'},
                                             {0xF4, 'I'},
                                             {0xF5, 'i'},
                                             {0xF6, u'У'},
                                             {0xF7, u'у'},
                                             {0xFC, 'N'},
                                             {0xFD, '*'}})
    substitutes[KOI][b] = c;
  for (int cp : {WIN, KOI, MAC, ISO}) {
    for (int b = 0x80; b < 0x100; ++b) {
      auto s = substitutes[cp].find(b);
      char16_t want = s != substitutes[cp].end() ? s->second : CharToUnicode(b, DOS);
      // Goes out to cp and back in through the same code page, so characters are compared and not
      // bytes. For WIN, 0xFE becomes 0x98, which reads as U+25A0 just as cp866 0xFE does, and so
      // needs no entry.
      EXPECT_EQ(CharToUnicode(DosToCodePage(b, cp), cp), want)
          << IconvName(cp) << " cp866 byte " << std::hex << b;
    }
  }
}

// A text read in any code page and written in the same one comes back byte for
// byte wherever the character has a cp866 byte.
TEST(UnicodeToCodePage, RoundTripsEveryByteThatCp866Holds) {
  for (int cp = WIN; cp <= ISO; ++cp) {
    for (int b = 0x80; b < 0x100; ++b) {
      char16_t c = CharToUnicode(b, cp);
      std::string narrow = Dos(c);
      // Passes over characters that cp866 holds only as a look-alike. WIN 0xAB is a guillemet that
      // narrows to a plain quote, and the quote does not read back as the guillemet. The section
      // sign drops out here too, because its byte 0x15 reads as U+0015; it has a test of its own.
      if (narrow.size() != 1 || CharToUnicode(uint8_t(narrow[0]), DOS) != c) continue;
      uint8_t back = DosToCodePage(uint8_t(narrow[0]), cp);
      if (CharToUnicode(back, cp) != c) continue;  // a substitute, checked above
      // Both bytes read as c at this point, so a difference would mean that the code page holds
      // one character at two places and the output table chose the other one.
      EXPECT_EQ(back, b) << IconvName(cp) << " byte " << std::hex << b;
    }
  }
  // All Russian letters of every code page survive.
  const std::u16string text = u"Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЖИК 5";
  for (int cp = WIN; cp <= ISO; ++cp)
    EXPECT_EQ(CodePageToUnicode(UnicodeToCodePage(text, cp), cp), text) << cp;
  // Lengths may change on the way out: the guillemets become single plain quotes, while the
  // ellipsis grows to three dots.
  EXPECT_EQ(UnicodeToCodePage(u"«Ёж»\u2026", KOI), "\"\xB3\xD6\"...");
  EXPECT_EQ(DosTextToCodePage("\x80\xC4z", WIN), "\xC0-z");
}

// Every character of the folding tables, written in every output code page,
// gives printable bytes: a control byte only for a control character.
TEST(UnicodeToCodePage, NoPrintableCharacterGivesAControlByteInAnyOutput) {
  // Leaves out 0x80 to 0x9F, because the other code pages have printable characters there. ISO
  // gets a check of its own below.
  auto isControl = [](uint8_t b) { return b < 0x20 || b == 0x7F; };
  int checked = 0;
  for (int c = 0; c < 0x10000; ++c) {
    // Surrogates are halves of a character and stand for nothing alone.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const bool controlCharacter = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    const std::u16string unit(1, static_cast<char16_t>(c));
    for (int cp = WIN; cp <= ISO; ++cp) {
      const std::string out = UnicodeToCodePage(unit, cp);
      for (char ch : out) {
        const uint8_t b = static_cast<uint8_t>(ch);
        if (controlCharacter) continue;
        EXPECT_FALSE(isControl(b)) << "U+" << std::hex << c << " in " << IconvName(cp) << " gives byte "
                                   << int(b);
        // Bytes 0x80-0x9F are control codes of the published ISO 8859-5.
        if (cp == ISO) {
          // The input row reads these bytes as box drawing, but output must not use them: cp866
          // 0xC4 goes out to ISO as a hyphen.
          EXPECT_FALSE(b >= 0x80 && b < 0xA0) << "U+" << std::hex << c << " gives byte " << int(b);
        }
      }
      ++checked;
    }
  }
  // Guards against a loop that skips too much and passes without testing. 65536 units less 2048
  // surrogates, times five code pages, makes 317440.
  EXPECT_GT(checked, 300000);
  // And every cp866 byte of the narrow text, control bytes included, goes to a
  // printable byte of each output, unless it stands for a control character.
  for (int cp = WIN; cp <= ISO; ++cp) {
    for (int b = 0; b < 0x100; ++b) {
      const uint8_t out = DosToCodePage(static_cast<uint8_t>(b), cp);
      // The section sign's byte is the one control byte that stands for a printable character, so
      // it is not skipped and has to become printable in each output.
      if (isControl(static_cast<uint8_t>(b)) && b != kDosSectionSign) continue;
      EXPECT_FALSE(isControl(out)) << IconvName(cp) << " byte " << std::hex << b;
    }
  }
}

// "§" is the code page's own "§" where it has one, else its look-alike "S".
TEST(UnicodeToCodePage, SectionSignInEveryOutput) {
  const std::pair<int, std::string> cases[] = {
      {WIN, "\xA7"}, {DOS, "S"}, {KOI, "S"}, {MAC, "\xA4"}, {ISO, "\xFD"},
  };
  for (const auto& [cp, expected] : cases) {
    // The tail " 5" shows that the text after the sign comes through unchanged.
    EXPECT_EQ(UnicodeToCodePage(u"\u00A7 5", cp), expected + " 5") << IconvName(cp);
    // The substitute "S" reads back as the letter S, so only a code page with its own sign can be
    // checked in this direction.
    if (expected != "S") {
      EXPECT_EQ(CharToUnicode(uint8_t(expected[0]), cp), u'\u00A7') << IconvName(cp);
    }
  }
  // The narrow text keeps it as the DOS screen font's byte.
  EXPECT_STREQ(UnicodeToDos(0x00A7), "\x15");
  EXPECT_EQ(DosToWin(0x15), 0xA7);
}

TEST(SymbolFonts, DingbatBulletsFoldToTheBulletsLookAlike) {
  EXPECT_EQ(SymbolFontKindOf("Wingdings"), FONTKIND_WINGDINGS);
  EXPECT_EQ(SymbolFontKindOf("WINGDINGS"), FONTKIND_WINGDINGS);
  EXPECT_EQ(SymbolFontKindOf("Monotype Sorts"), FONTKIND_DINGBATS);
  EXPECT_EQ(SymbolFontKindOf("Zapf Dingbats"), FONTKIND_DINGBATS);
  EXPECT_EQ(SymbolFontKindOf("Symbol"), FONTKIND_SYMBOL);
  // A name that is no dingbat font gives the same kind as "Symbol", so this kind alone does not
  // tell that a font is a symbol font.
  EXPECT_EQ(SymbolFontKindOf("Times New Roman"), FONTKIND_SYMBOL);
  // The bullets Word offers: Wingdings ▪ ❖ ➢ ✓ ■ ◆ ❑, Monotype Sorts ✓ ● ■ ◆ ❖.
  const std::pair<int, int> bullets[] = {
      {FONTKIND_WINGDINGS, 0xA7}, {FONTKIND_WINGDINGS, 0x76}, {FONTKIND_WINGDINGS, 0xD8},
      {FONTKIND_WINGDINGS, 0xFC}, {FONTKIND_WINGDINGS, 0x6E}, {FONTKIND_WINGDINGS, 0x75},
      {FONTKIND_WINGDINGS, 0x71}, {FONTKIND_DINGBATS, 0x33},  {FONTKIND_DINGBATS, 0x6C},
      {FONTKIND_DINGBATS, 0x6E},  {FONTKIND_DINGBATS, 0x75},  {FONTKIND_DINGBATS, 0x76},
  };
  for (const auto& [kind, code] : bullets) {
    EXPECT_EQ(SymbolFontChar(kind, uint8_t(code)), u'-') << kind << " " << std::hex << code;
    // The private-use form and the plain code alike, and "-" in every output.
    EXPECT_EQ(FoldSymbolFontUnit(char16_t(0xF000 + code), kind), u'-') << kind << " " << std::hex << code;
    EXPECT_EQ(FoldSymbolFontUnit(char16_t(code), kind), u'-') << kind << " " << std::hex << code;
  }
  // Their other pictures are no letters either.
  EXPECT_EQ(SymbolFontChar(FONTKIND_WINGDINGS, 0x41), u'#');
  // Code 0x30 in its private-use form. It is a picture but no bullet, so it becomes "#" and not
  // the digit zero.
  EXPECT_EQ(FoldSymbolFontUnit(0xF030, FONTKIND_DINGBATS), u'#');
  // Text outside the font's codes stays.
  EXPECT_EQ(FoldSymbolFontUnit(u' ', FONTKIND_WINGDINGS), u' ');
  // The font's blank is the no-break space, as the Symbol font's blank folds.
  EXPECT_EQ(FoldSymbolFontUnit(0xF020, FONTKIND_WINGDINGS), u'\u00A0');
  EXPECT_EQ(FoldSymbolFontUnit(0xF020, FONTKIND_DINGBATS), u'\u00A0');
  EXPECT_EQ(FoldSymbolFontUnit(u'\u0416', FONTKIND_WINGDINGS), u'\u0416');
}

TEST(SymbolFonts, SymbolFontCodesFoldAsBefore) {
  const std::pair<char16_t, const char*> cases[] = {
      {0xF061, "a"},    {0xF06C, "\xAB"}, {0xF070, "\xAF"}, {0xF044, "\x84"}, {0xF033, "3"},
      {0xF0B7, "\xF9"}, {0xF06E, "v"},    {0xF0A7, "+"},    {0xF0B1, "+-"},
  };
  for (const auto& [unit, narrow] : cases) {
    // For this kind the unit passes through both functions unchanged, and the folding is left to
    // UnicodeToDos. Unit 0xF061 is cut to code 0x61, comes back as 0xF061 and only then narrows to
    // "a".
    EXPECT_EQ(SymbolFontChar(FONTKIND_SYMBOL, uint8_t(unit & 0xFF)), unit);
    EXPECT_EQ(FoldSymbolFontUnit(unit, FONTKIND_SYMBOL), unit);
    EXPECT_STREQ(UnicodeToDos(FoldSymbolFontUnit(unit, FONTKIND_SYMBOL)), narrow) << std::hex << int(unit);
  }
}

TEST(IsNbsp, ByCodePage) {
  // Indexed by code page number; entry 0 is a filler.
  const uint8_t nbsp[6] = {0, 0xA0, 0xFF, 0x9A, 0xCA, 0xA0};
  // Runs one number past each end of the valid range, where no byte may count as a no-break space.
  // The range test has to stand before nbsp[cp] in the expectation, or cp 6 would read past the
  // array.
  for (int cp = 0; cp <= 6; ++cp)
    for (int b = 0; b < 256; ++b)
      EXPECT_EQ(IsNbsp(b, cp), cp >= 1 && cp <= 5 && b == nbsp[cp]) << cp << " " << b;
}

TEST(ClassTables, CharClass) {
  const std::string latinX = "ABCEHKMOPTXacekopxy";
  const std::u16string cyrX = u"АВЕКМНОРСТаекорсух";
  // The expected table is built in layers, and "?" marks a byte that has no class yet. Later
  // layers overwrite earlier ones, so their order matters.
  std::string want(256, '?');
  want[0] = '*';
  for (int b = 1; b < 0x20; ++b) want[b] = 'C';
  want[0x7F] = 'C';
  for (int b = '0'; b <= '9'; ++b) want[b] = '1';
  // Fills only the bytes still unset, so the digits and 0x7F keep their class. Setting bit 0x20
  // folds the case: "Q" is 0x51, becomes 0x71 and falls between "a" and "z".
  for (int b = 0x20; b < 0x80; ++b)
    if (want[b] == '?') want[b] = ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ? 'A' : 'Z';
  for (char c : latinX) want[uint8_t(c)] = 'X';
  for (int b = 0x80; b < 0xB0; ++b) want[b] = 'R';
  for (int b = 0xB0; b < 0xE0; ++b) want[b] = 'G';
  for (int b = 0xE0; b < 0xF8; ++b) want[b] = 'R';
  for (int b = 0xF8; b < 0x100; ++b) want[b] = 'Z';
  // Has to follow the ranges above, which would set these letters back to "R": Cyrillic capital A
  // is byte 0x80 and ends as "X".
  for (char16_t c : cyrX) want[UnicodeToDosChar(c)] = 'X';
  for (int b = 0; b < 256; ++b) EXPECT_EQ(CharClass[b], uint8_t(want[b])) << b;
}

TEST(ClassTables, CaseClassAndScriptCase) {
  for (int b = 0; b < 256; ++b) {
    bool latinUp = b >= 'A' && b <= 'Z', latinLow = b >= 'a' && b <= 'z';
    // From 0xF0 to 0xF7 capitals and small letters alternate, the capitals on even bytes. The
    // small letters of the main alphabet lie in two blocks with the box drawing of 0xB0 to 0xDF
    // between them.
    bool cyrUp = (b >= 0x80 && b <= 0x9F) || b == 0xF0 || b == 0xF2 || b == 0xF4 || b == 0xF6;
    bool cyrLow = (b >= 0xA0 && b <= 0xAF) || (b >= 0xE0 && b <= 0xEF) || b == 0xF1 || b == 0xF3 ||
                  b == 0xF5 || b == 0xF7;
    // CaseClass joins the two scripts and ScriptCase keeps them apart: byte 0xE0, a small Cyrillic
    // letter, is "a" in the first and "r" in the second.
    char cc = latinUp || cyrUp ? 'A' : latinLow || cyrLow ? 'a' : '-';
    char sc = latinUp ? 'A' : latinLow ? 'a' : cyrUp ? 'R' : cyrLow ? 'r' : '-';
    EXPECT_EQ(CaseClass[b], cc) << b;
    EXPECT_EQ(ScriptCase[b], sc) << b;
  }
}

TEST(ClassTables, FoldTableIsTheCaseAndScriptBlindKey) {
  // The table is indexed by the narrow byte, so a character is first folded to cp866 and then
  // looked up.
  auto key = [](char16_t c) { return FoldTable[UnicodeToDosChar(c)]; };
  // Latin letters with a Cyrillic twin take the twin's capital as their key, so "A", "a" and both
  // Cyrillic forms meet at 0x80. A letter without a twin, such as "d", takes its Latin capital.
  EXPECT_EQ(key(u'A'), UnicodeToDosChar(u'А'));
  EXPECT_EQ(key(u'a'), UnicodeToDosChar(u'А'));
  EXPECT_EQ(key(u'x'), UnicodeToDosChar(u'Х'));
  EXPECT_EQ(key(u'd'), 'D');
  EXPECT_EQ(key(u'я'), UnicodeToDosChar(u'Я'));
  EXPECT_EQ(key(u'р'), UnicodeToDosChar(u'Р'));
  EXPECT_EQ(key(u'ё'), UnicodeToDosChar(u'Ё'));
  EXPECT_EQ(key(u'є'), UnicodeToDosChar(u'Є'));
  EXPECT_EQ(key(u'ї'), 'I');
  EXPECT_EQ(key(u'Ї'), 'I');
  EXPECT_EQ(key(u'ў'), UnicodeToDosChar(u'У'));
  EXPECT_EQ(key(u'7'), '7');
  EXPECT_EQ(key(u'-'), '-');
  EXPECT_EQ(key(u'\''), '\'');
  // The comma and the box line share one key, so the table does not tell such characters apart.
  EXPECT_EQ(key(u','), '*');
  EXPECT_EQ(key(u'─'), '*');
  int stars = 0;
  for (int b = 0; b < 256; ++b) stars += FoldTable[b] == '*';
  // The total covers bytes not named above: changing a single entry to or from the shared key
  // breaks it. The other 136 bytes have other keys.
  EXPECT_EQ(stars, 120);
}
