/*
 * Checks how a string of option letters in one argument is turned into a ConvertOptionsRecord, and
 * which arguments count as options at all. ParseOptions writes to the global ConvertOptions, so
 * the Parse helper first puts a fresh record there and returns a copy of the outcome. The two
 * tables pair an argument with one field and the number expected in it, and OptionField lets
 * fields of different types share a table. The tests that need quietMode or StopRequested set
 * beforehand prepare the globals themselves and call ParseOptions directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "options.h"
#include "run_state.h"

using namespace muldo;

namespace {

// The reset comes first because ParseOptions changes only the fields its letters name; without it,
// values from the previous argument would show through. The global keeps the last result after the
// return.
ConvertOptionsRecord Parse(const std::string& argument) {
  ConvertOptions = ConvertOptionsRecord{};
  ParseOptions(argument);
  return ConvertOptions;
}

// A field of the record read as an int, whatever its type (int, bool or an enum).
class OptionField {
 public:
  // Not explicit, so that a table row can give just &R::rightMargin. The lambda holds the member
  // pointer, which hides the field's type T; a bool reads as 0 or 1.
  template <typename T>
  OptionField(T ConvertOptionsRecord::*field)
      : read_([field](const ConvertOptionsRecord& o) { return static_cast<int>(o.*field); }) {}
  int operator()(const ConvertOptionsRecord& o) const { return read_(o); }

 private:
  std::function<int(const ConvertOptionsRecord&)> read_;
};

}  // namespace

TEST(Options, DefaultsKeepQuietMode) {
  ConvertOptionsRecord o;
  o.rightMargin = 30;
  // quietMode is the one field here expected to survive: the margin of 30 and the cleared
  // tableMarks must both be overwritten.
  o.quietMode = 1;
  o.tableMarks = 0;
  SetDefaultOptions(o);
  EXPECT_EQ(o.rightMargin, 76);
  EXPECT_EQ(o.tableMarks, 1);
  EXPECT_EQ(o.quietMode, 1);
  EXPECT_EQ(o.paraIndent, 5);
  EXPECT_EQ(o.eolMode, 2);
  EXPECT_EQ(o.outputCodePage, 2);
  EXPECT_EQ(o.maxEmptyLines, 2);
  EXPECT_EQ(o.outputToFile, 1);
  EXPECT_EQ(o.detectHeadings, 1);
  EXPECT_EQ(o.squeezeEmptyLines, 1);
  EXPECT_EQ(o.pictureInfo, 1);
}

TEST(Options, TheMakersArgument) {
  // Both leading characters must give the same result. The walk reads oW, r55, wC, zb, zg and zi
  // in turn: a value letter or number belongs to the option before it, and z takes a second
  // letter.
  for (const char* arg : {"-oWr55wCzbzgzi", "/oWr55wCzbzgzi"}) {
    const ConvertOptionsRecord o = Parse(arg);
    EXPECT_EQ(o.outputCodePage, 1) << arg;
    EXPECT_EQ(o.rightMargin, 55);
    EXPECT_EQ(o.raggedRight, 0);
    EXPECT_EQ(o.outputToFile, 0);
    EXPECT_EQ(o.tableMarks, 1);
    EXPECT_EQ(o.formatPseudographics, 1);
    EXPECT_EQ(o.pictureInfo, 1);
    EXPECT_EQ(o.inputFormat, 0);
  }
  const ConvertOptionsRecord html = Parse("-oWr55vHwCzbzgzi");
  EXPECT_EQ(html.inputFormat, 4);
  EXPECT_EQ(html.outputToFile, 0);
  EXPECT_EQ(html.rightMargin, 55);
}

struct IntCase {
  const char* argument;
  OptionField field;
  int expected;
};

// A letter without a value need not give the default: -a gives 2 and -n gives 0, while the
// defaults are 5 and 2. When an option is repeated, the later one counts, and d puts the defaults
// back midway, so -r30dr40 ends at 40 and -r30d at 76.
TEST(Options, NumbersAndValueLetters) {
  using R = ConvertOptionsRecord;
  // The rows sit on both sides of the limits: 19 is too narrow and falls back to 76 while 20 is
  // kept, -a1 is raised to 2, and -zp25 is cut to 10. A minus before the digits is not a sign:
  // -r-60 still gives 60.
  const IntCase cases[] = {
      {"-r", &R::rightMargin, 76},
      {"-r-", &R::rightMargin, 76},
      {"-r-60", &R::rightMargin, 60},
      {"-r19", &R::rightMargin, 76},
      {"-r20", &R::rightMargin, 20},
      {"-r99999999999999999999", &R::rightMargin, muldo::kMaxLineWidth},
      {"-a", &R::paraIndent, 2},
      {"-a1", &R::paraIndent, 2},
      {"-a-7", &R::paraIndent, 7},
      {"-a12", &R::paraIndent, 12},
      // An indent or a margin wider than any line the formatter builds is brought down to that width.
      {"-a2000000000", &R::paraIndent, muldo::kMaxLineWidth},
      {"-r2000000000", &R::rightMargin, muldo::kMaxLineWidth},
      {"-n0", &R::maxEmptyLines, 0},
      {"-n-3", &R::maxEmptyLines, 3},
      {"-n", &R::maxEmptyLines, 0},
      {"-e", &R::eolMode, 2},
      {"-e0", &R::eolMode, 1},
      {"-e1", &R::eolMode, 0},
      {"-e2", &R::eolMode, 2},
      {"-e1e", &R::eolMode, 0},  // e as the last character leaves the value
      {"-e1eoW", &R::eolMode, 2},
      {"-e1eoW", &R::outputCodePage, 1},
      {"-iA", &R::inputCodePage, 0},
      {"-i1", &R::inputCodePage, 0},
      {"-iw", &R::inputCodePage, 1},
      {"-iD", &R::inputCodePage, 2},
      {"-iK", &R::inputCodePage, 3},
      {"-iM", &R::inputCodePage, 4},
      {"-iI", &R::inputCodePage, 5},
      {"-iKi", &R::inputCodePage, 3},  // i at the end keeps the value
      {"-oD", &R::outputCodePage, 2},
      {"-oX", &R::outputCodePage, 2},
      {"-ok", &R::outputCodePage, 3},
      {"-oI", &R::outputCodePage, 5},
      {"-oM", &R::outputCodePage, 4},
      {"-vT", &R::inputFormat, 1},
      {"-vr", &R::inputFormat, 2},
      {"-vD", &R::inputFormat, 3},
      {"-vH", &R::inputFormat, 4},
      {"-vHvA", &R::inputFormat, 0},
      {"-wC", &R::outputToFile, 0},
      {"-wCwT", &R::outputToFile, 1},
      {"-wCw", &R::outputToFile, 0},
      {"-zp25", &R::playSpacing, 10},
      {"-zp3", &R::playSpacing, 3},
      {"-zp3zp-5", &R::playSpacing, 0},
      {"-zaF", &R::paragraphType, 1},
      {"-zaP", &R::paragraphType, 2},
      {"-zaPza-", &R::paragraphType, 0},
      {"-zaPza", &R::paragraphType, 2},
      {"-zaPzaX", &R::paragraphType, 0},
      {"-a5/r60", &R::paraIndent, 5},
      {"-a5/r60", &R::rightMargin, 60},
      {"-OW", &R::outputCodePage, 1},
      {"-ow", &R::outputCodePage, 1},
      {"-r30dr40", &R::rightMargin, 40},
      {"-r30d", &R::rightMargin, 76},
      {"-f", &R::autoIndent, 0},
      {"-fd", &R::autoIndent, 1},
      {"-f-", &R::autoIndent, 1},
  };
  for (const IntCase& c : cases) EXPECT_EQ(c.field(Parse(c.argument)), c.expected) << c.argument;
}

struct SwitchCase {
  const char* argument;
  OptionField field;
  int expected;
};

// A trailing minus switches an option off. One letter may drive two fields, so -c and -c- have two
// rows each, and -r-60 sets raggedRight besides the margin checked in the other table.
TEST(Options, Switches) {
  using R = ConvertOptionsRecord;
  const SwitchCase cases[] = {
      {"-b", &R::deleteBak, 1},
      {"-bb-", &R::deleteBak, 0},
      {"-c", &R::centreAlways, 1},
      {"-c", &R::detectHeadings, 1},
      {"-c-", &R::centreAlways, 0},
      {"-c-", &R::detectHeadings, 0},
      {"-f-", &R::formatText, 0},
      {"-f-f", &R::formatText, 1},
      {"-k", &R::recurseDirs, 1},
      {"-r-60", &R::raggedRight, 1},
      {"-r-60r60", &R::raggedRight, 0},
      {"-zb-", &R::tableMarks, 0},
      {"-zg", &R::formatPseudographics, 1},
      {"-zi-", &R::pictureInfo, 0},
      {"-zr-", &R::squeezeEmptyLines, 0},
      {"-zsE", &R::footnotesAtEnd, 1},
      {"-zsEzs-", &R::footnotesAtEnd, 0},
      {"-zsEzsP", &R::footnotesAtEnd, 0},
      {"-zsEzs", &R::footnotesAtEnd, 1},
      {"-zt", &R::htmlTitle, 1},
      {"-zu", &R::removeNbsp, 1},
      {"-zw", &R::noWord, 1},
      {"-ZW", &R::noWord, 1},
  };
  for (const SwitchCase& c : cases) EXPECT_EQ(c.field(Parse(c.argument)), c.expected) << c.argument;
}

TEST(Options, CharactersThatNameNoOptionChangeNothing) {
  // Parse starts from an equally fresh record, so any difference comes from the argument.
  // quietMode is not compared, though two of the arguments spell ZN.
  const ConvertOptionsRecord defaults{};
  for (const char* arg :
       {"-zN", "-z5", "-ZN", "-ghjlmpqstuxy", "-[\\]^_`", "-123", "-\xD0\xB0\xD0\xB1", "-z", "/"}) {
    const ConvertOptionsRecord o = Parse(arg);
    EXPECT_EQ(o.paraIndent, defaults.paraIndent) << arg;
    EXPECT_EQ(o.rightMargin, defaults.rightMargin) << arg;
    EXPECT_EQ(o.outputCodePage, defaults.outputCodePage) << arg;
    EXPECT_EQ(o.playSpacing, defaults.playSpacing) << arg;
    EXPECT_EQ(o.maxEmptyLines, defaults.maxEmptyLines) << arg;
    EXPECT_EQ(o.deleteBak, defaults.deleteBak) << arg;
    EXPECT_EQ(o.noWord, defaults.noWord) << arg;
  }
}

TEST(Options, DefaultsInTheMiddleUndoEverythingButQuietMode) {
  ConvertOptions = ConvertOptionsRecord{};
  // Set by hand, and ParseOptions called directly, because Parse would clear it. The d in the
  // argument undoes oW, r55, b and k before it; zt comes after it and so stays.
  ConvertOptions.quietMode = 1;
  ParseOptions("-oWr55bkdzt");
  EXPECT_EQ(ConvertOptions.outputCodePage, 2);
  EXPECT_EQ(ConvertOptions.rightMargin, 76);
  EXPECT_EQ(ConvertOptions.deleteBak, 0);
  EXPECT_EQ(ConvertOptions.recurseDirs, 0);
  EXPECT_EQ(ConvertOptions.htmlTitle, 1);
  EXPECT_EQ(ConvertOptions.quietMode, 1);
}

TEST(Options, StopRequestEndsTheWalk) {
  ConvertOptions = ConvertOptionsRecord{};
  // With the request already set, neither oW nor r55 may take effect. It must be cleared again
  // right after the call, since the global would stop the parsing in later tests too.
  StopRequested = 1;
  ParseOptions("-oWr55");
  StopRequested = 0;
  EXPECT_EQ(ConvertOptions.outputCodePage, 2);
  EXPECT_EQ(ConvertOptions.rightMargin, 76);
}

TEST(Options, WhichArgumentsAreOptions) {
  EXPECT_TRUE(IsOptionArgument("-oW"));
  EXPECT_TRUE(IsOptionArgument("-"));
  EXPECT_TRUE(IsOptionArgument("/oWr55"));
  EXPECT_FALSE(IsOptionArgument("/tmp"));           // an existing folder
  EXPECT_FALSE(IsOptionArgument("/tmp/book.txt"));  // holds another "/"
  EXPECT_FALSE(IsOptionArgument("/a5/r60"));
  EXPECT_FALSE(IsOptionArgument("book.txt"));
  EXPECT_FALSE(IsOptionArgument(""));
  EXPECT_FALSE(IsOptionArgument("t"));

  // Here case matters, unlike in the option walk: both Z and N must be capitals right after the
  // leading character, and more letters may follow.
  EXPECT_TRUE(IsQuietArgument("-ZN"));
  EXPECT_TRUE(IsQuietArgument("/ZNoW"));
  EXPECT_FALSE(IsQuietArgument("-zn"));
  EXPECT_FALSE(IsQuietArgument("-Zn"));
  EXPECT_FALSE(IsQuietArgument("ZN"));
  EXPECT_FALSE(IsQuietArgument("-Z"));
}
