// The RTF reader. A table-driven parser: every control word is looked up in
// the keyword table and stands for a character, opens a dropped destination,
// sets a property or needs handling of its own. The character, paragraph,
// section and document properties are saved at every "{" and restored at its
// "}". Text goes to the line builder as structured lines, with format marks
// and footnote marks among the characters.
#include "readers/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/ansi_codepages.h"
#include "input/byte_input.h"
#include "input/codepage.h"
#include "console.h"
#include "options.h"
#include "readers/rtf_keywords.h"
#include "run_state.h"

namespace muldo {

int ImageCounter = 0;
int RtfFootnoteDepth = 0;
uint8_t RtfBracesUnbalanced = 0;

void RtfAppendChar(Document& doc, char16_t unit, int lineType) {
  if (RtfFootnoteDepth != 0) {
    AppendChar(*ParagraphStats.footnoteDocument, unit, LINE_FOOTNOTE);
  } else {
    AppendChar(doc, unit, lineType);
  }
}

namespace {

// RTF error numbers, shown as "ERR<n>".
enum RtfError : int {
  RTF_OK = 0,
  RTF_STACK_UNDERFLOW = 1,  // a group closed that is not open (the parse never does it)
  RTF_NO_MEMORY = 2,        // no memory for a group
  // (3 is not used: braces that do not balance are mended, see RtfBracesUnbalanced.)
  RTF_INVALID_HEX = 4,      // not a hex digit after \'
  RTF_BAD_TABLE = 5,        // a table entry out of range
  RTF_BAD_INPUT_STATE = 6,  // the input state is none of its values
  RTF_END_OF_FILE = 7,      // the file ends inside a control word
};

enum RtfDestinationValue : int { RDS_NORMAL = 0, RDS_SKIP = 1 };
enum RtfInputStateValue : int { RIS_NORMAL = 0, RIS_BINARY = 1, RIS_HEX = 2 };

// Character properties. The font decides the code page of 8-bit text.
struct CHPBlock {
  uint8_t bold = 0;
  uint8_t underline = 0;
  uint8_t italic = 0;
  int32_t expndtw = 0;
  int32_t font = -1;  // \fN; -1: the default font (\deff)
};

// How RtfParseChar and RtfPrintChar take a character.
enum CharKind : int {
  CHAR_BYTE = 0,     // a byte of the text, in the code page in force
  CHAR_UNICODE = 1,  // a UTF-16 unit of the reader's own (marks, symbol fields)
  CHAR_WIN = 2,      // a Windows-1251 code of a character control word
  // The document's own text, drawn in the current font: a byte (plain or
  // \'hh) and a \u unit. In a dingbat font they are the font's codes.
  CHAR_TEXT_BYTE = 3,
  CHAR_TEXT_UNICODE = 4,
};

// Section properties: kept, never used.
struct SEPBlock {
  int32_t cols = 0;
  uint8_t sbk = 0;  // 0 none, 1 column, 2 even page, 3 odd page, 4 page
  int32_t pgnx = 0;
  int32_t pgny = 0;
  uint8_t pgnFormat = 0;  // 0 decimal, 1 upper Roman, 2 lower Roman, 3 upper letter, 4 lower letter
};

// Document properties; all but uc go into the main Document.
struct DOPBlock {
  int32_t paperw = 0, paperh = 0, margl = 0, margt = 0, margr = 0, margb = 0;
  int32_t pgnstart = 0;
  uint8_t facingp = 0;
  uint8_t landscape = 0;
  int32_t uc = 0;  // fallback characters after each \u
};

// The format bytes of the last format mark.
struct FormatBytes {
  uint8_t bold = 0, underline = 0, italic = 0;
  bool operator==(const FormatBytes&) const = default;
};

// What a "{" saves and its "}" restores.
struct RtfGroupSave {
  CHPBlock chp;
  PAPBlock pap;
  SEPBlock sep;
  DOPBlock dop;
  int destination;
  int inputState;
};

// What a footnote saves of the main text while its own text is read.
struct FootnoteSave {
  int pendingEmptyLines = 0;
  PAPBlock pap;
  int lineFlags = 0;
  FormatBytes lastFormat;
};

// What a character of the text that cannot be kept becomes ("#" in the output).
constexpr char16_t kNoCharacter = 0xFFFD;

constexpr int kMaxKeywordLength = 29;
constexpr int kFieldBufferSize = 256;
// Groups open at once. Real documents nest a few dozen deep; a file that
// goes deeper is refused as one whose groups cannot be held, so that the
// saves stay within a few megabytes whatever the file holds.
constexpr std::size_t kMaxGroupDepth = 100000;

// What the font table says of one font: the code page of its 8-bit text
// and its name.
struct FontCodePage {
  int charsetCodePage = 0;  // the page of its \fcharset, 0 for none
  int cpg = 0;              // its \cpg, 0 for none
  std::string name;         // the name's bytes up to its ";"
  bool nameEnded = false;   // the ";" has been read
};

// Font names longer than this are no font this reader tells apart.
constexpr std::size_t kMaxFontNameLength = 64;

// A code page of 8-bit text: its number and its table, or no table for a
// page decoded through iconv (CodePageDecoder) or not known at all (the
// decoder takes its bytes from 0x80 for no characters).
struct TextPage {
  int codePage = 1251;
  const char16_t* row = nullptr;
};

// No page number: a parameter is never below -INT32_MAX.
constexpr int kNoDecoderPage = INT32_MIN;

// The reader's state: the current group's properties and everything else the
// parse keeps from byte to byte.
struct RtfReaderState {
  CHPBlock CHP;
  SEPBlock SEP;
  DOPBlock DOP;
  int RtfDestination = RDS_NORMAL;
  int RtfInputState = RIS_NORMAL;
  std::vector<RtfGroupSave> groups;  // the saves of the open groups, innermost last
  int RtfGroupDepth = 0;

  int RtfBinaryCount = 0;
  bool RtfSkipUnknown = false;
  bool groupJustOpened = false;  // the last item was a "{"
  bool atGroupStart = false;     // the item being read is the first of its group
  int RtfUnicodeSkip = 0;
  int RtfFieldDepth = 0;
  char RtfFieldBuffer[kFieldBufferSize] = {};
  int RtfFieldLength = 0;
  FootnoteSave RtfFootnoteSave;
  FormatBytes RtfLastFormat;
  int RtfPrevChar = 0;
  bool RtfGeometryTaken = false;
  int hexValue = 0;
  int hexDigitsLeft = 2;
  Document* mainDocument = nullptr;

  // Code pages: the document's \ansicpg, the default font, the font table.
  int ansiCodePage = 0;
  int defaultFont = 0;
  std::unordered_map<int, FontCodePage> fonts;
  int fontTableDepth = 0;  // group depth of the font table while it is read, else 0
  int fontEntry = -1;      // the font table entry being read
  int fontEntryDepth = 0;  // the group depth of that entry's \f, where its name stands
  // The code page and the symbol-font kind of the last font asked for,
  // until the fonts change.
  bool pageTaken = false;
  int pageFont = 0;
  TextPage page;
  int pageFontKind = FONTKIND_SYMBOL;
  // The decoding of the pages without a table, and the page it was started
  // for (kNoDecoderPage before the first).
  CodePageDecoder decoder;
  int decoderPage = kNoDecoderPage;

  // The main text's unfinished line, set aside while a footnote is read.
  std::u16string mainLineAside;
};

RtfReaderState Reader;

// Whether codePage is a page this build decodes, by a table or through
// iconv; then *page is that page.
bool KnownPage(int codePage, TextPage* page) {
  if (codePage <= 0) return false;
  const char16_t* row = AnsiCodePageRow(codePage);
  if (row == nullptr && !IsIconvCodePage(codePage)) return false;
  *page = TextPage{codePage, row};
  return true;
}

// The document's own code page: its \ansicpg, Windows-1251 when it declares
// none. A page that is known neither by a table nor by iconv stays that page:
// its letters are not known, and they are not taken for Cyrillic ones.
TextPage DocumentPage() {
  TextPage page{1251, ByteToUnicode[WIN]};
  if (Reader.ansiCodePage != 0 && !KnownPage(Reader.ansiCodePage, &page)) {
    page = TextPage{Reader.ansiCodePage, nullptr};
  }
  return page;
}

// The code page in force for 8-bit text: the current font's \cpg or
// \fcharset where the font table gives a known one, else the document's.
// Also takes the current font's symbol-font kind into Reader.pageFontKind.
const TextPage& TextPageNow() {
  const int font = Reader.CHP.font >= 0 ? Reader.CHP.font : Reader.defaultFont;
  if (Reader.pageTaken && Reader.pageFont == font) return Reader.page;
  TextPage page;
  bool fontPage = false;
  int kind = FONTKIND_SYMBOL;
  const auto it = Reader.fonts.find(font);
  if (it != Reader.fonts.end()) {
    fontPage = KnownPage(it->second.cpg, &page) || KnownPage(it->second.charsetCodePage, &page);
    // The name without the blanks around it.
    std::string_view name = it->second.name;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    kind = SymbolFontKindOf(name);
  }
  Reader.pageTaken = true;
  Reader.pageFont = font;
  Reader.pageFontKind = kind;
  Reader.page = fontPage ? page : DocumentPage();
  return Reader.page;
}

// The symbol-font kind of the current font (FONTKIND_SYMBOL for every font
// that is no dingbat font, and where the font table does not name it).
int TextFontKind() {
  TextPageNow();
  return Reader.pageFontKind;
}

// The fonts or the document's code page have changed.
void ForgetTextPage() { Reader.pageTaken = false; }

// Code pages as at the start of a file: none declared, no fonts.
void ResetCodePages() {
  Reader.ansiCodePage = 0;
  Reader.defaultFont = 0;
  Reader.fonts.clear();
  Reader.fontTableDepth = 0;
  Reader.fontEntry = -1;
  Reader.fontEntryDepth = 0;
  ForgetTextPage();
  Reader.decoder = CodePageDecoder{};
  Reader.decoderPage = kNoDecoderPage;
}

// Group state as it is at program start; every file begins with it, so a
// file given up on an error leaves nothing behind for the next one.
void ResetGroupState() {
  Reader.groups.clear();
  Reader.RtfGroupDepth = 0;
  Reader.CHP = CHPBlock{};
  Reader.SEP = SEPBlock{};
  Reader.DOP = DOPBlock{};
  Reader.RtfDestination = RDS_NORMAL;
  Reader.RtfInputState = RIS_NORMAL;
  Reader.RtfSkipUnknown = false;
  Reader.groupJustOpened = false;
  Reader.atGroupStart = false;
  Reader.RtfBinaryCount = 0;
}

// The symbol fonts of SYMBOL fields, in this order.
enum SymbolFont : int {
  FONT_MARLETT,
  FONT_WEBDINGS,
  FONT_WINGDINGS,
  FONT_WINGDINGS2,
  FONT_WINGDINGS3,
  FONT_COUNT
};

struct SymbolEntry {
  uint8_t code;
  char16_t unit;
};

constexpr SymbolEntry kMarlettEntries[] = {
    {48, 0x005F},  {51, 0x25C4},  {52, 0x25BA},  {53, 0x25B2},  {54, 0x25BC},  {55, 0x25BC},  {56, 0x25B8},
    {57, 0x25BE},  {97, 0xF0D6},  {98, 0xF0D6},  {99, 0x250C},  {100, 0x2518}, {101, 0x250C}, {102, 0x2518},
    {103, 0x220E}, {104, 0x2219}, {105, 0x25AA}, {110, 0x25AA}, {113, 0x2011}, {114, 0xF0B4}, {115, 0x003F},
    {116, 0x25B2}, {117, 0x25BC}, {118, 0x2195}, {119, 0x25C2},
};
constexpr SymbolEntry kWebdingsEntries[] = {
    {32, 0x00A0}, {48, 0x005F}, {51, 0x25C4}, {52, 0x25BA},  {53, 0x25B2},  {54, 0x25BC},
    {60, 0x220E}, {61, 0x2022}, {97, 0xF0D6}, {114, 0xF0B4}, {115, 0x003F},
};

// Every code of a symbol font is "#" but for the characters that the font
// shares with ordinary text.
struct SymbolFontTables {
  SymbolFontTables() {
    for (auto& font : table) {
      for (char16_t& unit : font) unit = u'#';
    }
    for (const SymbolEntry& e : kMarlettEntries) table[FONT_MARLETT][e.code] = e.unit;
    for (const SymbolEntry& e : kWebdingsEntries) table[FONT_WEBDINGS][e.code] = e.unit;
  }
  char16_t table[FONT_COUNT][256];
};

const SymbolFontTables& SymbolTables() {
  static const SymbolFontTables tables;
  return tables;
}

// The font name of a SYMBOL field without its quotes: the fourth token, or
// the fourth and fifth of a two-word name; empty when it is not quoted whole.
std::string QuotedFontName(const std::string_view* tokens, int count) {
  std::string name(tokens[3]);
  if (name.size() < 2 || name.back() != '"') {
    if (count < 5) return "";
    name += ' ';
    name += tokens[4];
  }
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return "";
  return name.substr(1, name.size() - 2);
}

bool IsAsciiLetter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool IsDigit(int b) { return b >= '0' && b <= '9'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// An optional sign and the leading digits; no digits give 0. Held to the
// range of an int.
int DecimalValue(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
  }
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int>(negative ? -value : value);
}

int RtfParseChar(int c, int kind);

// One character of the document's text into the main text (or the
// footnote). The document's characters never stand for the in-text marks:
// those units of its text (common ideographs) are no character here.
void AppendTextUnit(char16_t unit) {
  if (IsMark(unit)) unit = kNoCharacter;
  RtfAppendChar(*Reader.mainDocument, unit, LINE_STRUCTURED);
}

// A character of several bytes whose next byte has not come is no character.
void FinishMultiByteCharacter() {
  char16_t units[CodePageDecoder::kMaxUnits];
  const int count = Reader.decoder.Finish(units);
  for (int i = 0; i < count; ++i) AppendTextUnit(units[i]);
}

// A byte of text in an ordinary font, in the code page in force: by its
// table, or through the decoder, which gives a character when its last byte
// has come.
void PrintTextByte(uint8_t b) {
  const TextPage& page = TextPageNow();
  if (page.row != nullptr) {
    AppendTextUnit(AnsiCharToUnicode(b, page.row));
    return;
  }
  if (Reader.decoderPage != page.codePage) {
    Reader.decoder.Start(page.codePage);
    Reader.decoderPage = page.codePage;
  }
  char16_t units[CodePageDecoder::kMaxUnits];
  const int count = Reader.decoder.Put(b, units);
  for (int i = 0; i < count; ++i) AppendTextUnit(units[i]);
}

int RtfPrintChar(int c, int kind) {
  Document& main = *Reader.mainDocument;
  // One UTF-16 unit: \u-3913 is U+F0B7.
  if (kind == CHAR_UNICODE || kind == CHAR_TEXT_UNICODE) c = static_cast<char16_t>(c);

  // The page geometry is whatever the document properties say at the first character.
  if (!Reader.RtfGeometryTaken) {
    main.docFlags |= 1;
    main.paperw = Reader.DOP.paperw;
    main.paperh = Reader.DOP.paperh;
    main.margl = Reader.DOP.margl;
    main.margt = Reader.DOP.margt;
    main.margr = Reader.DOP.margr;
    main.margb = Reader.DOP.margb;
    main.pgnstart = Reader.DOP.pgnstart;
    main.facingp = Reader.DOP.facingp;
    main.landscape = Reader.DOP.landscape;
    Reader.RtfGeometryTaken = true;
  }

  const bool lineEnd = c == 10 || c == 13;
  const bool textByte = kind == CHAR_TEXT_BYTE && !lineEnd && TextFontKind() == FONTKIND_SYMBOL;
  // Whatever comes between the bytes of one character but its next byte
  // (a line end, a mark, a character of another kind or code page) cuts it off.
  if (Reader.decoder.HasPending() &&
      !(textByte && TextPageNow().row == nullptr && TextPageNow().codePage == Reader.decoderPage)) {
    FinishMultiByteCharacter();
  }

  const FormatBytes format{Reader.CHP.bold, Reader.CHP.underline, Reader.CHP.italic};
  if (!(format == Reader.RtfLastFormat)) {
    Reader.RtfLastFormat = format;
    char16_t mark = MARK_FORMAT;
    if (format.bold != 0) mark |= 1;
    if (format.underline != 0) mark |= 2;
    if (format.italic != 0) mark |= 4;
    RtfAppendChar(main, mark, LINE_STRUCTURED);
  }

  // CR ends a line; LF ends one too, unless it follows a CR (a \par before
  // the end of a footnote gives one line end, not two).
  if (c == 13 || (c == 10 && Reader.RtfPrevChar != 13)) RtfAppendChar(main, u'\n', LINE_STRUCTURED);
  if (textByte) {
    PrintTextByte(static_cast<uint8_t>(c));
  } else if (kind == CHAR_UNICODE) {
    if (!lineEnd) RtfAppendChar(main, static_cast<char16_t>(c), LINE_STRUCTURED);
  } else if (!lineEnd) {
    char16_t unit;
    if (kind == CHAR_TEXT_UNICODE) {
      // A dingbat font's codes come as private-use units or as the codes
      // themselves; they are its pictures, not the letters of those codes.
      unit = FoldSymbolFontUnit(static_cast<char16_t>(c), TextFontKind());
    } else if (kind == CHAR_WIN) {
      unit = CharToUnicode(static_cast<uint8_t>(c), WIN);
    } else if (kind == CHAR_TEXT_BYTE) {
      // The byte is the dingbat font's code, whatever the code page says.
      unit = FoldSymbolFontUnit(static_cast<uint8_t>(c), Reader.pageFontKind);
    } else {
      // The reader's own bytes and binary data outside a picture.
      const TextPage& page = TextPageNow();
      unit = page.row != nullptr ? AnsiCharToUnicode(static_cast<uint8_t>(c), page.row)
                                 : LoneByteChar(static_cast<uint8_t>(c), page.codePage);
    }
    AppendTextUnit(unit);
  }
  Reader.RtfPrevChar = c;
  return RTF_OK;
}

int RtfSkipDestination() {
  Reader.RtfDestination = RDS_SKIP;
  return RTF_OK;
}

int RtfPushState() {
  if (Reader.groups.size() >= kMaxGroupDepth) return RTF_NO_MEMORY;
  try {
    Reader.groups.push_back(
        RtfGroupSave{Reader.CHP, PAP, Reader.SEP, Reader.DOP, Reader.RtfDestination, Reader.RtfInputState});
  } catch (const std::bad_alloc&) {
    return RTF_NO_MEMORY;
  }
  Reader.RtfInputState = RIS_NORMAL;
  ++Reader.RtfGroupDepth;
  return RTF_OK;
}

int RtfPopState() {
  if (Reader.groups.empty()) return RTF_STACK_UNDERFLOW;
  const RtfGroupSave& save = Reader.groups.back();
  Reader.CHP = save.chp;
  PAP = save.pap;
  Reader.SEP = save.sep;
  Reader.DOP = save.dop;
  Reader.RtfDestination = save.destination;
  Reader.RtfInputState = save.inputState;
  Reader.groups.pop_back();
  --Reader.RtfGroupDepth;
  if (Reader.fontTableDepth > Reader.RtfGroupDepth) Reader.fontTableDepth = 0;
  return RTF_OK;
}

// The main text's unfinished line is set aside while the footnote is read,
// so that the footnote has the whole line buffer however long that line is.
void BeginFootnote() {
  RtfPrintChar(MARK_FOOTNOTE, CHAR_UNICODE);  // the reference in the main text
  Reader.RtfFootnoteSave = FootnoteSave{Line.PendingEmptyLines, PAP, Line.LineFlags, Reader.RtfLastFormat};
  Reader.mainLineAside.assign(Line.LineBuffer, Line.LineBuffer + Line.count);
  Line.count = 0;
  Line.FootnoteStart = 0;
  Line.PendingEmptyLines = 0;
  Line.LineFlags = 0;
  Reader.RtfLastFormat = FormatBytes{};
  RtfPrintChar(MARK_FOOTNOTE, CHAR_UNICODE);  // the first unit of the footnote's text
  RtfFootnoteDepth = 1;
}

// At the "}" of the footnote's group: its last line ends, and the main line
// goes on after its reference mark.
void EndFootnote() {
  RtfPrintChar(10, CHAR_BYTE);
  Line.PendingEmptyLines = Reader.RtfFootnoteSave.pendingEmptyLines;
  PAP = Reader.RtfFootnoteSave.pap;
  Line.LineFlags = Reader.RtfFootnoteSave.lineFlags;
  Reader.RtfLastFormat = Reader.RtfFootnoteSave.lastFormat;
  std::copy(Reader.mainLineAside.begin(), Reader.mainLineAside.end(), Line.LineBuffer);
  Line.count = static_cast<int>(Reader.mainLineAside.size());
  Reader.mainLineAside.clear();
}

void PrintPicturePlaceholder() {
  RtfPrintChar(10, CHAR_BYTE);
  Line.PendingEmptyLines = 2;
  ++ImageCounter;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "[Image%03d]\n\n\n", ImageCounter);
  for (int i = 0; i < length && i < static_cast<int>(sizeof text) - 1; ++i) {
    RtfPrintChar(static_cast<unsigned char>(text[i]), CHAR_BYTE);
  }
}

int RtfSpecialProperty(int number) {
  switch (number) {
    case IPROP_PARD: PAP = PAPBlock{}; return RTF_OK;
    case IPROP_PLAIN:
      Reader.CHP = CHPBlock{};  // the default font too
      return RTF_OK;
    case IPROP_SECTD:
      RtfPrintChar(10, CHAR_BYTE);
      Reader.SEP = SEPBlock{};
      return RTF_OK;
    case IPROP_CELL:
      if (ConvertOptions.outputToFile != 0 || ConvertOptions.tableMarks != 0) {
        RtfPrintChar(' ', CHAR_BYTE);
        RtfPrintChar('#', CHAR_BYTE);
        TableSeen = 1;
      }
      RtfPrintChar(' ', CHAR_BYTE);
      return RTF_OK;
    case IPROP_FOOTNOTE:
      if (RtfFootnoteDepth == 0) BeginFootnote();  // a footnote inside a footnote is ignored
      return RTF_OK;
    case IPROP_PICT:
      PictureSeen = 1;
      if (ConvertOptions.pictureInfo != 0) {
        PrintPicturePlaceholder();
      } else {
        Line.PendingEmptyLines = 1;
      }
      Reader.RtfUnicodeSkip = 0;
      return RtfSkipDestination();  // the picture data up to the end of the group
    default: return RTF_BAD_TABLE;
  }
}

int RtfApplyProperty(int number, int value) {
  if (Reader.RtfDestination != RDS_NORMAL) return RTF_OK;
  const auto asByte = static_cast<uint8_t>(value);
  switch (number) {
    case IPROP_BOLD: Reader.CHP.bold = asByte; break;
    case IPROP_ITALIC: Reader.CHP.italic = asByte; break;
    case IPROP_UNDERLINE: Reader.CHP.underline = asByte; break;
    case IPROP_EXPNDTW: Reader.CHP.expndtw = value; break;
    case IPROP_LEFT_IND: PAP.li = value; break;
    case IPROP_RIGHT_IND: PAP.ri = value; break;
    case IPROP_FIRST_IND: PAP.fi = value; break;
    case IPROP_SPACE_AFTER: PAP.sa = value; break;
    case IPROP_SPACE_BEFORE: PAP.sb = value; break;
    case IPROP_COLS: Reader.SEP.cols = value; break;
    case IPROP_PGNX: Reader.SEP.pgnx = value; break;
    case IPROP_PGNY: Reader.SEP.pgny = value; break;
    case IPROP_XA_PAGE: Reader.DOP.paperw = value; break;
    case IPROP_YA_PAGE: Reader.DOP.paperh = value; break;
    case IPROP_XA_LEFT: Reader.DOP.margl = value; break;
    case IPROP_XA_RIGHT: Reader.DOP.margr = value; break;
    case IPROP_YA_TOP: Reader.DOP.margt = value; break;
    case IPROP_YA_BOTTOM: Reader.DOP.margb = value; break;
    case IPROP_PGN_START: Reader.DOP.pgnstart = value; break;
    case IPROP_SBK: Reader.SEP.sbk = asByte; break;
    case IPROP_PGN_FORMAT: Reader.SEP.pgnFormat = asByte; break;
    case IPROP_FACING_P: Reader.DOP.facingp = asByte; break;
    case IPROP_LANDSCAPE: Reader.DOP.landscape = asByte; break;
    case IPROP_JUST: PAP.alignment = (PAP.alignment & ~0xFF) | asByte; break;
    case IPROP_UC: Reader.DOP.uc = value; break;
    default: return RtfSpecialProperty(number);
  }
  return RTF_OK;
}

// A font table keyword: \f opens the entry of that font number, \fcharset
// and \cpg give its code page.
void RtfFontTableKeyword(int number, int parameter) {
  if (number == IPFN_FONT) {
    Reader.fontEntry = parameter;
    Reader.fontEntryDepth = Reader.RtfGroupDepth;
    FontCodePage& font = Reader.fonts[Reader.fontEntry];
    font.name.clear();  // a font defined again takes its new name
    font.nameEnded = false;
    ForgetTextPage();
    return;
  }
  if (Reader.fontEntry < 0) return;
  FontCodePage& font = Reader.fonts[Reader.fontEntry];
  if (number == IPFN_FCHARSET) font.charsetCodePage = CharsetCodePage(parameter);
  if (number == IPFN_CPG) font.cpg = parameter;
  ForgetTextPage();
}

int RtfSpecialKeyword(int number, int parameter) {
  if (Reader.fontTableDepth != 0 && (number == IPFN_FONT || number == IPFN_FCHARSET || number == IPFN_CPG)) {
    RtfFontTableKeyword(number, parameter);
    return RTF_OK;
  }
  if (Reader.RtfDestination != RDS_NORMAL && number != IPFN_BIN) return RTF_OK;
  switch (number) {
    case IPFN_BIN:
      // The count is the word's own number: \bin alone is \bin0, and a count
      // of 0 or below announces no data.
      Reader.RtfUnicodeSkip = 0;
      if (parameter > 0) {
        Reader.RtfInputState = RIS_BINARY;
        Reader.RtfBinaryCount = parameter;
      }
      return RTF_OK;
    case IPFN_HEX: Reader.RtfInputState = RIS_HEX; return RTF_OK;
    case IPFN_SKIP_DEST:
      // Only right after "{": the group is dropped when the control word
      // after it is one the reader does not know.
      if (Reader.atGroupStart) {
        Reader.RtfUnicodeSkip = 0;
        Reader.RtfSkipUnknown = true;
      }
      return RTF_OK;
    case IPFN_UNICODE: {
      const int e = RtfParseChar(parameter, CHAR_TEXT_UNICODE);
      Reader.RtfUnicodeSkip = Reader.DOP.uc;
      return e;
    }
    case IPFN_FLDINST:
      // An instruction inside another one continues the outer one.
      if (Reader.RtfFieldDepth == 0) {
        Reader.RtfFieldDepth = 1;
        Reader.RtfFieldLength = 0;
      }
      return RTF_OK;
    case IPFN_ANSICPG:
      Reader.ansiCodePage = parameter;
      ForgetTextPage();
      return RTF_OK;
    case IPFN_DEFF:
      Reader.defaultFont = parameter;
      ForgetTextPage();
      return RTF_OK;
    case IPFN_FONT: Reader.CHP.font = parameter; return RTF_OK;
    case IPFN_CHARSTYLE: return RTF_OK;  // styles are not kept
    case IPFN_CPG:
    case IPFN_FCHARSET: return RTF_OK;  // outside the font table they say nothing
    case IPFN_NESTROW: return RtfParseChar(13, CHAR_BYTE);
    case IPFN_NESTTABLEPROPS:
      // Known, so that its group is read: it holds the row's \nestrow, and
      // some producers write the row's cells in it too.
      return RTF_OK;
    case IPFN_FONTTBL:
      Reader.RtfUnicodeSkip = 0;
      Reader.fontTableDepth = Reader.RtfGroupDepth;
      Reader.fontEntry = -1;
      return RtfSkipDestination();
    default: return RTF_BAD_TABLE;
  }
}

int RtfTranslateKeyword(std::string_view keyword, int parameter, bool hasParameter) {
  const RtfKeyword* row = FindRtfKeyword(keyword);
  if (row == nullptr) {
    // Unknown words do nothing; after \* their whole group is dropped.
    if (Reader.RtfSkipUnknown) Reader.RtfDestination = RDS_SKIP;
    Reader.RtfSkipUnknown = false;
    return RTF_OK;
  }
  Reader.RtfSkipUnknown = false;
  switch (row->kind) {
    case KWD_CHAR: return RtfParseChar(row->index, CHAR_WIN);
    case KWD_DESTINATION: Reader.RtfUnicodeSkip = 0; return RtfSkipDestination();
    case KWD_PROPERTY:
      Reader.RtfUnicodeSkip = 0;
      return RtfApplyProperty(row->index,
                              (row->useDefault != 0 || !hasParameter) ? row->defaultValue : parameter);
    case KWD_SPECIAL: return RtfSpecialKeyword(row->index, hasParameter ? parameter : 0);
  }
  return RTF_BAD_TABLE;
}

// After a backslash: a control symbol (one byte that is not a letter) or a
// control word of letters with an optional signed number; a blank after a
// control word belongs to it.
int RtfParseKeyword() {
  int ch = ReadByte();
  if (ch < 0) return RTF_END_OF_FILE;
  if (!IsAsciiLetter(ch)) {
    const char symbol = static_cast<char>(ch);
    return RtfTranslateKeyword(std::string_view(&symbol, 1), 0, false);
  }
  // Longer words than the longest one held are unknown anyway: their extra
  // letters are read and passed over.
  char keyword[kMaxKeywordLength];
  int length = 0;
  while (IsAsciiLetter(ch)) {
    if (length < kMaxKeywordLength) keyword[length++] = static_cast<char>(ch);
    ch = ReadByte();
  }
  bool negative = false;
  if (ch == '-') {
    negative = true;
    ch = ReadByte();
    if (ch < 0) return RTF_END_OF_FILE;
  }
  bool hasParameter = false;
  int parameter = 0;
  if (IsDigit(ch)) {
    hasParameter = true;
    int64_t value = 0;
    while (IsDigit(ch)) {
      if (value <= INT32_MAX) value = value * 10 + (ch - '0');
      ch = ReadByte();
    }
    if (value > INT32_MAX) value = INT32_MAX;
    parameter = static_cast<int>(negative ? -value : value);
  }
  if (ch >= 0 && ch != ' ') UngetByte(ch);
  return RtfTranslateKeyword(std::string_view(keyword, static_cast<std::size_t>(length)), parameter,
                             hasParameter);
}

int RtfParseChar(int c, int kind) {
  if (Reader.RtfInputState == RIS_BINARY) {
    // The byte being handled is still part of the binary data.
    if (Reader.RtfBinaryCount <= 1) {
      Reader.RtfBinaryCount = 0;
      Reader.RtfInputState = RIS_NORMAL;
    } else {
      --Reader.RtfBinaryCount;
    }
  }
  // The name of a font table entry: the bytes of its own group up to ";".
  if (Reader.fontTableDepth != 0 && Reader.fontEntry >= 0 && kind == CHAR_TEXT_BYTE &&
      Reader.RtfGroupDepth == Reader.fontEntryDepth) {
    FontCodePage& font = Reader.fonts[Reader.fontEntry];
    if (c == ';') {
      font.nameEnded = true;
    } else if (!font.nameEnded && font.name.size() < kMaxFontNameLength) {
      font.name += static_cast<char>(c);
    }
    ForgetTextPage();
  }
  if (Reader.RtfDestination != RDS_NORMAL) return RTF_OK;
  // A fallback character of the last \u (a negative \uc means none).
  if (Reader.RtfUnicodeSkip > 0) {
    --Reader.RtfUnicodeSkip;
    return RTF_OK;
  }
  if (Reader.RtfFieldDepth != 0) {
    if (Reader.RtfFieldLength < kFieldBufferSize - 1)
      Reader.RtfFieldBuffer[Reader.RtfFieldLength++] = static_cast<char>(c & 0xFF);
    return RTF_OK;
  }
  return RtfPrintChar(c, kind);
}

// The instruction of a field that has just ended. Only SYMBOL fields give a
// character: SYMBOL <code> \f "<font>" and further switches.
void RtfInterpretField() {
  const std::string_view instruction(Reader.RtfFieldBuffer, static_cast<std::size_t>(Reader.RtfFieldLength));
  std::string_view tokens[5];
  int count = 0;
  std::size_t pos = 0;
  while (count < 5) {
    while (pos < instruction.size() && instruction[pos] == ' ') ++pos;
    if (pos >= instruction.size()) break;
    const std::size_t end = instruction.find(' ', pos);
    const std::size_t stop = end == std::string_view::npos ? instruction.size() : end;
    tokens[count++] = instruction.substr(pos, stop - pos);
    pos = stop;
  }
  if (count < 2 || tokens[0] != "SYMBOL") return;
  int code = DecimalValue(tokens[1]);
  if (code > 255 || code < 0) code = 0;
  if (count < 4 || !EqualsNoCase(tokens[2], "\\f")) return;

  const std::string_view font = tokens[3];
  const SymbolFontTables& tables = SymbolTables();
  char16_t unit;
  if (EqualsNoCase(font, "\"Marlett\"")) {
    unit = tables.table[FONT_MARLETT][code];
  } else if (EqualsNoCase(font, "\"Symbol\"")) {
    unit = static_cast<char16_t>(0xF000 + code);
  } else if (EqualsNoCase(font, "\"Webdings\"")) {
    unit = tables.table[FONT_WEBDINGS][code];
  } else if (const int kind = SymbolFontKindOf(QuotedFontName(tokens, count)); kind != FONTKIND_SYMBOL) {
    unit = SymbolFontChar(kind, static_cast<uint8_t>(code));
  } else if (EqualsNoCase(font, "\"Wingdings")) {  // "Wingdings 2" or "Wingdings 3"
    if (count < 5) return;
    if (tokens[4] == "2\"") {
      unit = tables.table[FONT_WINGDINGS2][code];
    } else if (tokens[4] == "3\"") {
      unit = tables.table[FONT_WINGDINGS3][code];
    } else {
      unit = u'#';
    }
  } else {
    unit = LoneByteChar(static_cast<uint8_t>(code), DocumentPage().codePage);
    if (IsMark(unit)) unit = kNoCharacter;
  }
  RtfPrintChar(unit, CHAR_UNICODE);
}

// The "}" of an open group: the end of a footnote or of a field instruction
// that the group holds, then the properties of the enclosing group again.
int RtfCloseGroup() {
  if (RtfFootnoteDepth == 1) EndFootnote();
  if (RtfFootnoteDepth != 0) --RtfFootnoteDepth;
  const int e = RtfPopState();
  if (e == RTF_OK && Reader.RtfFieldDepth != 0 && --Reader.RtfFieldDepth == 0) RtfInterpretField();
  Reader.RtfUnicodeSkip = 0;
  return e;
}

int RtfParse() {
  Document& main = *Reader.mainDocument;
  Reader.RtfFieldDepth = 0;
  RtfFootnoteDepth = 0;
  ImageCounter = 0;
  Line.count = 0;
  Reader.RtfPrevChar = 0;
  Reader.RtfFieldLength = 0;
  Line.LastLineLoneHash = false;
  Reader.RtfLastFormat = FormatBytes{};
  Reader.DOP.uc = 1;
  Reader.RtfUnicodeSkip = 0;
  Reader.hexValue = 0;
  Reader.hexDigitsLeft = 2;

  for (int ch = ReadByte(); ch >= 0; ch = ReadByte()) {
    int e = RTF_OK;
    if (Reader.RtfInputState != RIS_BINARY && (ch == 10 || ch == 13)) continue;
    // Whether this is the group's first item, where \* has its meaning; \*
    // applies to the control word right after it and to nothing else.
    Reader.atGroupStart = Reader.groupJustOpened && Reader.RtfInputState != RIS_BINARY;
    Reader.groupJustOpened = false;
    if (ch != '\\' || Reader.RtfInputState == RIS_BINARY) Reader.RtfSkipUnknown = false;
    if (Reader.RtfInputState == RIS_BINARY) {
      e = RtfParseChar(ch, CHAR_BYTE);
    } else if (ch == '\\') {
      e = RtfParseKeyword();
    } else if (ch == '{') {
      if (RtfFootnoteDepth != 0) ++RtfFootnoteDepth;
      e = RtfPushState();
      if (Reader.RtfFieldDepth != 0) ++Reader.RtfFieldDepth;
      Reader.RtfUnicodeSkip = 0;
      Reader.groupJustOpened = true;
    } else if (ch == '}') {
      // A "}" beyond the outermost group ends the document.
      if (Reader.groups.empty()) {
        RtfBracesUnbalanced = 1;
        break;
      }
      e = RtfCloseGroup();
    } else if (Reader.RtfInputState == RIS_NORMAL) {
      e = RtfParseChar(ch, CHAR_TEXT_BYTE);
    } else if (Reader.RtfInputState == RIS_HEX) {
      int digit;
      if (ch >= '0' && ch <= '9') {
        digit = ch - '0';
      } else if (ch >= 'a' && ch <= 'f') {
        digit = ch - 'a' + 10;
      } else if (ch >= 'A' && ch <= 'F') {
        digit = ch - 'A' + 10;
      } else {
        return RTF_INVALID_HEX;
      }
      Reader.hexValue = Reader.hexValue * 16 + digit;
      if (--Reader.hexDigitsLeft == 0) {
        const int value = Reader.hexValue;
        Reader.hexValue = 0;
        Reader.hexDigitsLeft = 2;
        Reader.RtfInputState = RIS_NORMAL;
        e = RtfParseChar(value, CHAR_TEXT_BYTE);
      }
    } else {
      return RTF_BAD_INPUT_STATE;
    }
    if (e != RTF_OK) return e;
  }
  // Groups still open at the end of the file are closed there.
  if (!Reader.groups.empty()) RtfBracesUnbalanced = 1;
  while (!Reader.groups.empty()) {
    if (const int e = RtfCloseGroup(); e != RTF_OK) return e;
  }

  // The text after the last paragraph end is the last paragraph of the main
  // text, so it comes before the footnotes.
  FinishMultiByteCharacter();
  EndLine(main, LINE_STRUCTURED);
  const std::vector<Abzac>& footnotes = ParagraphStats.footnoteDocument->paragraphs;
  main.paragraphs.insert(main.paragraphs.end(), footnotes.begin(), footnotes.end());
  return RTF_OK;
}

}  // namespace

void ResetRtfReaderForFile() {
  Reader.RtfGeometryTaken = false;
  ResetGroupState();
  ResetCodePages();
  RtfFootnoteDepth = 0;
  ImageCounter = 0;
  RtfBracesUnbalanced = 0;
}

int ReadRtf(const std::string& path, Document& mainDocument) {
  if (!OpenReaderInput(path)) return 0;
  RewindInput();
  ParagraphStats.codePage = WIN;
  ResetRtfReaderForFile();
  Reader.mainDocument = &mainDocument;
  Document spareFootnotes;
  if (ParagraphStats.footnoteDocument == nullptr) ParagraphStats.footnoteDocument = &spareFootnotes;

  int result = 0;
  const int e = RtfParse();
  if (e != RTF_OK) {
    char message[80];
    std::snprintf(message, sizeof message, "\n     ОШИБКА: Неверный RTF файл (ERR%d) !\n", e);
    ConsoleWrite(message);
  } else {
    result = 1;
  }
  CloseInput();
  Reader.mainDocument = nullptr;
  if (ParagraphStats.footnoteDocument == &spareFootnotes) ParagraphStats.footnoteDocument = nullptr;
  return result;
}

}  // namespace muldo
