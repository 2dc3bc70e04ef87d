// The regular-expression layer: engine rules on code-page-1251 text, the
// worked examples of replacing and splitting, and the character tables.
#include <gtest/gtest.h>

// Has to stand before pcre2.h, which needs the width to map its generic names to the 8-bit
// functions; one code unit is then one code-page-1251 character.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <locale.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cp1251_tables.h"
#include "core/regexpr.h"
#include "fixtures/cp1251/cp1251_text.h"

using namespace tovik;

namespace {

struct MatchCase {
  const char* expression;  // UTF-8 in the source
  std::string input;       // UTF-8 in the source
  bool matches;
};

// The end-of-paragraph test of the formatter.
const char* const kEnd = "(\\.|,|\\!|\\?|;|-)\\s*(\\<great pause \\/\\>)*$";

}  // namespace

TEST(RegExprRules, MatchesByTheEngineRules) {
  // In code page 1251 Ё and ё lie outside the byte runs А-Я and а-я, so the layer has to add them
  // to a class range itself, yet leave "А-Я" outside brackets alone. The cases on $ and the dot
  // differ from plain PCRE2 defaults, where $ also matches before a final line feed and the dot
  // refuses one. For kEnd, "да. <great pause />" matches as full stop, blank, mark, end; a blank
  // after the mark fails because \s* is allowed only before the marks.
  const MatchCase cases[] = {
      // letter case
      {"abc", "xABCx", false},
      {"(?i)abc", "xABCx", true},
      {"кот", "Котёнок", false},
      {"(?i)кот", "КОТЁНОК", true},
      {"(?i)ёж", "ЁЖИК", true},
      {"(?i)ЯБЛОКО", "яблоко", true},
      {"(?i)[а-я]+", "ЖЖ", true},
      // Russian ranges take in Ё and ё
      {"^[А-Я]$", "Ё", true},
      {"^[а-я]$", "ё", true},
      {"^[А-Я]$", "ё", false},
      {"^[^а-я]$", "ё", false},
      {"^[0-9А-ЯA-Z]", "Ёлка", true},
      {"^[А-Я]+$", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", true},
      {"^[а-я]+$", "абвгдеёжзийклмнопрстуфхцчшщъыьэюя", true},
      {"^[a-z]$", "ж", false},
      {"А-Я", "Ё", false},      // outside a class the range is plain text
      {"[\\]А-Я]", "Ё", true},  // a leading "]" does not end the class
      {"[\\[А-Я]", "Ё", true},
      // \s is blank, TAB, LF, CR and form feed only
      {"^\\s$", " ", true},
      {"^\\s$", "\t", true},
      {"^\\s$", "\n", true},
      {"^\\s$", "\r", true},
      {"^\\s$", "\f", true},
      {"^\\s$", "\v", false},
      {"^\\s$", "\xC2\xA0", false},  // no-break space
      {"^[\\s]$", "\v", false},
      {"^\\S$", "\v", true},
      // ^ and $ at the ends of the whole input only
      {"^b", "a\nb", false},
      {"a$", "a\nb", false},
      {"a$", "a\r\n", false},
      {"a$", "a\n", false},
      {"a$", "ba", true},
      {"^a", "ab", true},
      // . takes line ends
      {"^a.b$", "a\nb", true},
      {"^a.b$", "a\rb", true},
      // escapes
      {"\\.", "a", false},
      {"\\.", ".", true},
      {"^\\r\\n\\t$", "\r\n\t", true},
      {"\\<great pause \\/\\>", "x<great pause />", true},
      {kEnd, "да. <great pause />", true},
      {kEnd, "да. ", true},
      {kEnd, "да <great pause />", false},
      {kEnd, "да. <great pause /> ", false},  // a blank after the mark
      // words know Russian letters
      {"^\\w+$", "щёлк", true},
      {"\\bкот\\b", "наш кот, ", true},
      {"\\bкот\\b", "котёл", false},
      {"\\d", "ж", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesRegExpr(W(c.expression), W(c.input)), c.matches)
        << c.expression << " on \"" << c.input << "\"";
  }
}

TEST(RegExprRules, ReplaceFindsMatchesLeftToRightWithTheEmptyMatchRules) {
  struct ReplaceCase {
    const char* expression;
    std::string input;
    const char* replacement;
    bool substitute;
    std::string expected;
  };
  const ReplaceCase cases[] = {
      // the dash is replaced, then the empty end
      {"-*$", "abc -", " ", false, "abc   "},
      {"-*$", "abc", " ", false, "abc "},
      {"^\\s*-*", " - abc", " ", false, "  abc"},
      {"^\\s*-*", "abc", " ", false, " abc"},
      // an empty match moves the search one character on
      {"x*", "ab", "-", false, "-a-b-"},
      {"a??", "a", "+", false, "+a+"},
      {"-*", "-a", "+", false, "++a+"},
      // no overlap, the inserted text is not searched again
      {"aa", "aaaaa", "a", false, "aaa"},
      {"\\s{2,}", "a  b \t c\r\n\r\nd", " ", false, "a b c d"},
      {"\\r\\n\\r\\n", "a\r\n\r\n\r\nb", "<great pause />\r\n", false, "a<great pause />\r\n\r\nb"},
      // group references only with substitution
      {"[A-Za-zА-Яа-я]\\s+([A-ZА-Я][0-9a-zа-яA-ZА-Я]+)", "сказал Иван.", "<Proper>$1</Proper>", true,
       "сказа<Proper>Иван</Proper>."},
      {"(к)(о)", "кот", "$2$1$&$0", true, "оккокот"},
      {"(к)", "кот", "$1", false, "$1от"},
      {"(a)|(b)", "b", "[$1]", true, "[]"},
      {"q", "abc", "x", false, "abc"},
  };
  for (const ReplaceCase& c : cases) {
    std::string expected = W(c.expected);
    EXPECT_EQ(U(ReplaceByRegExpr(W(c.expression), W(c.input), W(c.replacement), c.substitute)), U(expected))
        << c.expression << " on \"" << c.input << "\"";
  }
}

TEST(RegExprRules, SplitGivesOneItemMoreThanMatchesAndKeepsSeparatorsOnRequest) {
  struct SplitCase {
    const char* expression;
    std::string input;
    bool keep;
    std::vector<std::string> expected;
  };
  // A match at the very start or end gives an empty item there. "x*" on "ab" matches empty at
  // three places, hence four items; with keep set, each separator stays at the end of the item
  // before it.
  const SplitCase cases[] = {
      {"\\s+", "a b  c", true, {"a ", "b  ", "c"}},
      {"\\s+", "a b  c", false, {"a", "b", "c"}},
      {"\\s+", "abc", true, {"abc"}},
      {"\\s+", "", true, {""}},
      {",", "a,", true, {"a,", ""}},
      {",", ",a", false, {"", "a"}},
      {"(\\r\\n\\s|\\r\\n\\t)",
       "Раз\r\n два\r\nтри\r\n\tчетыре",
       true,
       {"Раз\r\n ", "два\r\nтри\r\n\t", "четыре"}},
      {"(\\.|,|\\!|\\?|;|:)\\s*-+", "- Кто? - спросил он. - Я.", true, {"- Кто? -", " спросил он. -", " Я."}},
      {"x*", "ab", true, {"", "a", "b", ""}},
  };
  for (const SplitCase& c : cases) {
    // The old entry shows that the call replaces the contents of the vector and does not append.
    std::vector<std::string> pieces{"left over"};
    SplitByRegExpr(W(c.expression), W(c.input), pieces, c.keep);
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back(W(e));
    EXPECT_EQ(pieces, expected) << c.expression << " on \"" << c.input << "\"";
  }
}

TEST(RegExprRules, SplitWithKeptSeparatorsJoinsBackToTheInput) {
  const std::string text = W("Он сказал:\r\n - Нет,  нет!\r\n\tИ ушёл.\r\n\r\n Конец");
  // "<Proper>" never matches and must give the whole text as one item; "-*" matches empty at
  // almost every place and must still lose no character. The expressions are plain ASCII, so they
  // need no conversion.
  for (const char* expression : {"\\s+", "(\\r\\n\\s|\\r\\n\\t)", "<Proper>", "-*"}) {
    std::vector<std::string> pieces;
    SplitByRegExpr(expression, text, pieces, true);
    std::string joined;
    for (const std::string& p : pieces) joined += p;
    EXPECT_EQ(joined, text) << expression;
  }
}

TEST(RegExprRules, EngineObjectReportsMatchesAndGroups) {
  TRegExpr r(W("([А-Я])([а-я]+)"));
  ASSERT_TRUE(r.Exec(W("и Иван, и Пётр")));
  // Positions count from 1: "и" is 1, the blank 2, "И" 3.
  EXPECT_EQ(r.MatchPos(0), 3);
  EXPECT_EQ(r.MatchLen(0), 4);
  EXPECT_EQ(r.Match(1), W("И"));
  // Counts the bracketed groups only, not the whole match.
  EXPECT_EQ(r.SubExprMatchCount(), 2);
  ASSERT_TRUE(r.ExecNext());
  EXPECT_EQ(r.Match(0), W("Пётр"));
  EXPECT_FALSE(r.ExecNext());
  // After a failed search the position is 0, which no real match can have.
  EXPECT_EQ(r.MatchPos(0), 0);
}

TEST(RegExprErrors, AnExpressionThatDoesNotCompileRaisesTheEngineError) {
  // Each expression must fail while compiling, so the input "x" plays no part; all three entry
  // points have to pass the error on.
  for (const char* expression : {"(", "кот)", "[а-", "*кот", "a{2,1}", "\\", "(?<"}) {
    EXPECT_THROW(MatchesRegExpr(W(expression), "x"), ERegExpr) << expression;
    EXPECT_THROW(ReplaceByRegExpr(W(expression), "x", "y", false), ERegExpr) << expression;
    std::vector<std::string> pieces;
    EXPECT_THROW(SplitByRegExpr(W(expression), "x", pieces, true), ERegExpr) << expression;
  }
  try {
    MatchesRegExpr("ab(c", "abc");
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const ERegExpr& e) {
    EXPECT_NE(std::string(e.what()).find("TRegExpr"), std::string::npos);
    EXPECT_GT(e.CompilerErrorPos, 0);
  }
}

TEST(RegExprErrors, ExpressionsCannotSwitchTheEngineToUtf8) {
  // PCRE2 reads a leading (*UTF) as a switch to UTF mode, in which code-page-1251 bytes above 127
  // would no longer be single characters. The rest of the expression would match "a", so the error
  // can come only from the switch.
  EXPECT_THROW(MatchesRegExpr("(*UTF)a", "a"), ERegExpr);
}

TEST(Cp1251Tables, AsciiPartAgreesWithTheEngineExceptTheVerticalTab) {
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_TRUE(c);
  // pcre2_maketables builds from the current locale, so the C locale is set for this thread alone.
  // The previous one is put back before freelocale, which must not free a locale in use, and
  // before the assertion that could leave the test.
  locale_t previous = uselocale(c);
  const uint8_t* ascii = pcre2_maketables(nullptr);
  uselocale(previous);
  freelocale(c);
  ASSERT_TRUE(ascii);
  const uint8_t* ours = Cp1251RegExprTables();
  // case tables (0..511) and type bytes (832..1087), ASCII half
  for (int table : {0, 256, 832})
    for (int ch = 0; ch < 128; ++ch)
      if (ch != 0x0B) {
        EXPECT_EQ(ours[table + ch], ascii[table + ch]) << table << " " << ch;
      }
  // ten class bitmaps of 32 bytes, ASCII half (the first 16 bytes of each)
  for (int map = 512; map < 832; map += 32)
    for (int byte = 0; byte < 16; ++byte) {
      // Code 0x0B is 11, which is byte 1, bit 3 of a bitmap; the mask 0xF7 drops that one bit from
      // both sides.
      uint8_t mask = byte == 1 ? static_cast<uint8_t>(~(1u << 3)) : 0xFF;  // bit of 0x0B
      EXPECT_EQ(ours[map + byte] & mask, ascii[map + byte] & mask) << map << " " << byte;
    }
  // Only the generated tables are released, with the same null context they were made with.
  pcre2_maketables_free(nullptr, ascii);
}

TEST(Cp1251Tables, CaseConversionCoversRussianAndLatinLetters) {
  EXPECT_EQ(Cp1251UpperCase(W("абвгдеёжзийклмнопрстуфхцчшщъыьэюя abc-1")),
            W("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ABC-1"));
  // The distance between capital and small letter varies in this code page: 0x20 for А, 0x10 for Ё
  // and Ї, 1 for Ў. One fixed offset would fail here.
  EXPECT_EQ(Cp1251LowerCase(W("ЁЛКА, ЇЖАК і Ў")), W("ёлка, їжак і ў"));
  // These signs lie among the letters in the upper half of the code page and must pass unchanged.
  EXPECT_EQ(Cp1251UpperCase(W("«—№»")), W("«—№»"));
  EXPECT_TRUE(Cp1251IsLetter(W("ё")[0]));
  // "№" is the byte right after "ё", so a letter range one too wide would show here.
  EXPECT_FALSE(Cp1251IsLetter(W("№")[0]));
}
