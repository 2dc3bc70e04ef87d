// The HTML reader's lexer and its entry.
#include "readers/html_lexer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "input/byte_input.h"
#include "input/codepage.h"
#include "options.h"
#include "readers/html_reader.h"
#include "readers/html_tags.h"
#include "run_state.h"
#include "input/text_decoder.h"

namespace muldo {

HtmlReaderState Html;

namespace {

const HtmlEntity kEntities[] = {
    {"AElig", 198},   {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},
    {"Aring", 197},   {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},
    {"Chi", 935},     {"Dagger", 8225}, {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},
    {"Ecirc", 202},   {"Egrave", 200},  {"Epsilon", 917}, {"Eta", 919},     {"Euml", 203},
    {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},  {"Iota", 921},
    {"Iuml", 207},    {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
    {"Nu", 925},      {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},
    {"Omega", 937},   {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},
    {"Phi", 934},     {"Pi", 928},      {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},
    {"Scaron", 352},  {"Sigma", 931},   {"THORN", 222},   {"Tau", 932},     {"Theta", 920},
    {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933}, {"Uuml", 220},
    {"Xi", 926},      {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
    {"acirc", 226},   {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501},
    {"alpha", 945},   {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"aring", 229},
    {"asymp", 8776},  {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},  {"beta", 946},
    {"brvbar", 166},  {"bull", 8226},   {"cap", 8745},    {"ccedil", 231},  {"cedil", 184},
    {"cent", 162},    {"chi", 967},     {"circ", 710},    {"clubs", 9827},  {"cong", 8773},
    {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},  {"dArr", 8659},
    {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},   {"diams", 9830},
    {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},  {"empty", 8709},
    {"emsp", 8195},   {"ensp", 8194},   {"epsilon", 949}, {"equiv", 8801},  {"eta", 951},
    {"eth", 240},     {"euml", 235},    {"euro", 8364},   {"exist", 8707},  {"fnof", 402},
    {"forall", 8704}, {"frac12", 189},  {"frac14", 188},  {"frac34", 190},  {"frasl", 8260},
    {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},   {"harr", 8596},
    {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},
    {"igrave", 236},  {"image", 8465},  {"infin", 8734},  {"int", 8747},    {"iota", 953},
    {"iquest", 191},  {"isin", 8712},   {"iuml", 239},    {"kappa", 954},   {"lArr", 8656},
    {"lambda", 955},  {"lang", 9001},   {"laquo", 171},   {"larr", 8592},   {"lceil", 8968},
    {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727}, {"loz", 9674},
    {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},       {"macr", 175},
    {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},  {"mu", 956},
    {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},     {"ni", 8715},
    {"not", 172},     {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},  {"nu", 957},
    {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},  {"oline", 8254},
    {"omega", 969},   {"omicron", 959}, {"oplus", 8853},  {"or", 8744},     {"ordf", 170},
    {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855}, {"ouml", 246},
    {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},   {"phi", 966},
    {"pi", 960},      {"piv", 982},     {"plusmn", 177},  {"pound", 163},   {"prime", 8242},
    {"prod", 8719},   {"prop", 8733},   {"psi", 968},     {"quot", 34},     {"rArr", 8658},
    {"radic", 8730},  {"rang", 9002},   {"raquo", 187},   {"rarr", 8594},   {"rceil", 8969},
    {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971}, {"rho", 961},
    {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},  {"scaron", 353},
    {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},
    {"sim", 8764},    {"spades", 9824}, {"sub", 8834},    {"sube", 8838},   {"sum", 8721},
    {"sup", 8835},    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},    {"supe", 8839},
    {"szlig", 223},   {"tau", 964},     {"there4", 8756}, {"theta", 952},   {"thetasym", 977},
    {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},   {"trade", 8482},
    {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},   {"ugrave", 249},
    {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472},
    {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},    {"zeta", 950},
    {"zwj", 8205},    {"zwnj", 8204},
};
constexpr int kEntityCount = sizeof kEntities / sizeof kEntities[0];
static_assert(kEntityCount == 252);

// The rows of each first byte, found once: the rows of one letter stand together.
struct EntityIndex {
  EntityIndex() {
    for (int i = kEntityCount - 1; i >= 0; --i) {
      const auto letter = static_cast<unsigned char>(kEntities[i].name[0]);
      if (last[letter] == 0) last[letter] = i + 1;
      first[letter] = i;
    }
  }
  int first[256] = {};
  int last[256] = {};
};

const EntityIndex kEntityIndex;

bool IsAsciiLetter(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsDigit(int b) { return b >= '0' && b <= '9'; }
int HexDigit(int b) {
  if (IsDigit(b)) return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// Longest digit run of a numeric reference that is read ahead; a longer one is
// text. It keeps everything read after "&#" within the push-back stack, so
// none of it is lost when the reference does not decode.
constexpr int kNumericReferenceMax = 200;
// A named reference reads ahead at most this many letters and digits.
constexpr int kNamedReferenceMax = 10;

// Number values of the in-text marks: a numeric reference to one of them stays
// text, so that the input cannot change the formatting.
bool IsMarkValue(unsigned value) { return value >= 0x8000 && value <= 0x8FFF; }

// The bytes after an opening "<!--" that holds no "-->" up to the end of the
// input: read ahead to look for the end, they are read again as the rest of a
// tag and the text after it. Once that happens no later comment has an end
// either.
std::string Replay;
size_t ReplayPos = 0;
bool NoCommentEnd = false;

void ResetReplayBuffer() {
  std::string().swap(Replay);
  ReplayPos = 0;
}

// The lexer's next byte: pushed-back bytes first, then the bytes read ahead
// for a comment, then the input.
int NextByte() {
  if (ReplayPos < Replay.size() && ByteInput.pushBackCount == 0) {
    const auto b = static_cast<unsigned char>(Replay[ReplayPos++]);
    if (ReplayPos == Replay.size()) ResetReplayBuffer();
    return b;
  }
  return ReadInputByte();
}

class HtmlLexer {
 public:
  explicit HtmlLexer(Document& doc) : doc_(doc) {
    for (int b = 0; b < 256; ++b) unicode_[b] = CharToUnicode(static_cast<uint8_t>(b), Html.codePage);
  }

  void Run() {
    for (int b = NextByte(); b >= 0; b = NextByte()) {
      bool more = true;
      switch (b) {
        case '<': more = Tag(); break;
        case 13:
        case 10: more = InputLineEnd(b); break;
        case 9:
        case 32: WhiteSpace(b); break;
        case '&': more = CharacterReference(); break;
        default:
          Html.ParagraphBreakDone = 0;
          HtmlAppendChar(doc_, b >= 0x80 && unicodeInput_ ? ReadUtf8Rest(b, NextByte) : unicode_[b]);
          break;
      }
      if (!more) break;
    }
    // Text that stood before an element left open at the end (script, style,
    // title, xml) still ends its line; the element's own text was never kept.
    Html.SkipText = 0;
    HtmlNewLines(doc_, 1);
  }

 private:
  void Append(char16_t c) { HtmlAppendChar(doc_, c); }

  // The line buffer's last unit, 0 when it is empty.
  static char16_t LastUnit() { return Line.count > 0 ? Line.LineBuffer[Line.count - 1] : 0; }

  // CR LF and LF CR are one line end; false at the end of the input.
  bool InputLineEnd(int b) {
    const int ahead = NextByte();
    if (ahead < 0) return false;
    if (!((b == 13 && ahead == 10) || (b == 10 && ahead == 13))) UngetByte(ahead);
    if (Html.PreLevel > 0) {
      HtmlNewLines(doc_, 1);
    } else if (Line.count > 0 && LastUnit() != u' ') {
      Append(u' ');
    }
    return true;
  }

  void WhiteSpace(int b) {
    if (Html.PreLevel > 0) {
      Append(static_cast<char16_t>(b));
      return;
    }
    const char16_t last = LastUnit();
    if (Line.count > 0 && last != u' ' && last != u'\t') Append(static_cast<char16_t>(b));
  }

  // A NUL inside a tag stands as "^".
  static int TagByte() {
    const int b = NextByte();
    return b == 0 ? '^' : b;
  }

  // Reads over every byte up to 0x20; returns the first other one (or -1).
  static int SkipBlanks(int b) {
    while (b >= 0 && b <= 0x20) b = NextByte();
    return b;
  }

  // A quoted or plain attribute name or value starting at byte b into text;
  // a plain one also ends at "=" when stopAtEquals. Returns the byte after it.
  static int ReadParamText(int b, char* text, bool stopAtEquals) {
    int length = 0;
    auto keep = [&](int c) {
      if (length < kParamTextMax) text[length++] = static_cast<char>(c);
    };
    if (b == '"' || b == '\'' || b == '`') {
      const int quote = b;
      for (b = TagByte(); b >= 0 && b != quote; b = TagByte()) keep(b);
      text[length] = 0;
      return b < 0 ? b : NextByte();
    }
    if (b == 0) b = '^';
    while (b > 0x20 && b != '>' && !(stopAtEquals && b == '=')) {
      keep(b);
      b = TagByte();
    }
    text[length] = 0;
    return b;
  }

  // After "<": a tag up to its ">", then its action. False at the end of the input.
  bool Tag() {
    int b = NextByte();
    if (b < 0) return false;
    PARAM tag;
    if (b == '/') {
      tag.isClosing = 1;
      b = TagByte();
    } else if (!(IsAsciiLetter(b) || b == '!' || b == '?')) {
      Append(u'<');
      UngetByte(b);
      return true;
    }
    int length = 0;
    if (b == '!') {
      const int first = NextByte();
      const int second = first == '-' ? NextByte() : -1;
      if (first == '-' && second == '-') {
        if (!NoCommentEnd && SkipComment()) return true;
        // No "-->" follows: the comment is a tag named "!--..." that ends at its first ">".
        std::memcpy(tag.paramName, "!--", 3);
        length = 3;
        b = TagByte();
      } else {
        if (second >= 0) UngetByte(second);
        if (first >= 0) UngetByte(first);
      }
    }
    if (b == 0) b = '^';
    while (b > 0x20 && b != '/' && b != '>') {
      if (length < kParamTextMax) tag.paramName[length++] = static_cast<char>(b);
      b = TagByte();
    }
    tag.paramName[length] = 0;
    if (b < 0) return false;

    params_.clear();
    params_.push_back(tag);
    // Every attribute is read up to the tag's end, but only the first "align"
    // is kept: it is the one attribute that the tag actions look at, and a tag
    // of a million attributes then costs no more memory than one of none.
    PARAM attribute;
    bool alignKept = false;
    b = SkipBlanks(b);
    while (b != '>') {
      if (b < 0) return false;
      if (b == '/') {
        attribute.isClosing = 1;
        b = NextByte();
      }
      b = SkipBlanks(b);
      if (b < 0) return false;
      b = ReadParamText(b, attribute.paramName, true);
      b = SkipBlanks(b);
      if (b == '=') {
        b = SkipBlanks(NextByte());
        if (b < 0) return false;
        b = ReadParamText(b, attribute.paramValue, false);
      }
      if (b < 0) return false;
      if (!alignKept && strcasecmp(attribute.paramName, "align") == 0) {
        params_.push_back(attribute);
        alignKept = true;
      }
      attribute.isClosing = 0;
      attribute.paramName[0] = 0;
      attribute.paramValue[0] = 0;
      b = SkipBlanks(b);
    }
    for (char* p = params_[0].paramName; *p; ++p) {
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    HtmlTagAction(params_, doc_);
    return true;
  }

  // After "<!--": reads over the comment up to the first "-->", whose dashes
  // may be those of the opening ("<!-->" is an empty comment), and returns
  // true. Without one up to the end of the input the bytes read are given
  // back to be read again, and false is returned.
  static bool SkipComment() {
    std::string seen;
    int dashes = 2;
    for (int b = NextByte(); b >= 0; b = NextByte()) {
      if (b == '>' && dashes >= 2) return true;
      dashes = b == '-' ? dashes + 1 : 0;
      seen.push_back(static_cast<char>(b));
    }
    NoCommentEnd = true;
    Replay = std::move(seen);
    ReplayPos = 0;
    return false;
  }

  // Pushes kept bytes back, last first, so that they are read again in order.
  static void PushBack(const int* bytes, int count) {
    for (int i = count - 1; i >= 0; --i) UngetByte(bytes[i]);
  }

  // After "&". False at the end of the input.
  bool CharacterReference() {
    Html.ParagraphBreakDone = 0;
    const int c = NextByte();
    if (c < 0) {
      Append(u'&');
      return false;
    }
    if (c == '#') return NumericReference();
    if (IsAsciiLetter(c) && !HtmlEntityTable(c).empty()) return NamedReference(c);
    Append(u'&');
    UngetByte(c);
    return true;
  }

  // After "&#": decimal, or hexadecimal after "x" with ";" required.
  bool NumericReference() {
    int kept[kNumericReferenceMax + 2];
    int count = 0;
    int b = NextByte();
    if (b < 0) {
      Append(u'&');
      Append(u'#');
      return false;
    }
    const bool hex = b == 'x' || b == 'X';
    unsigned value = 0;
    int digits = 0;
    if (hex) {
      kept[count++] = b;
      b = NextByte();
    }
    // The value is held at 65536 once it is out of range.
    while (b >= 0 && (hex ? HexDigit(b) >= 0 : IsDigit(b)) && count < kNumericReferenceMax) {
      kept[count++] = b;
      value = value * (hex ? 16 : 10) + static_cast<unsigned>(hex ? HexDigit(b) : b - '0');
      if (value > 65536) value = 65536;
      ++digits;
      b = NextByte();
    }
    // b is the terminator; a digit here means the run was too long to read ahead.
    const bool terminated = b >= 0 && !(hex ? HexDigit(b) >= 0 : IsDigit(b));
    if (b >= 0) kept[count++] = b;
    const bool valid =
        terminated && digits > 0 && value >= 1 && value <= 65535 && !IsMarkValue(value) && (!hex || b == ';');
    if (valid) {
      Append(static_cast<char16_t>(value));
      if (b != ';') UngetByte(b);
      return true;
    }
    Append(u'&');
    Append(u'#');
    PushBack(kept, count);
    return true;
  }

  // After "&" and a letter that has a group of references.
  bool NamedReference(int c) {
    const HtmlEntityGroup group = HtmlEntityTable(c);
    char kept[kNamedReferenceMax + 1];
    int count = 0;
    kept[count++] = static_cast<char>(c);
    int terminator = -1;
    while (count < kNamedReferenceMax) {
      const int b = NextByte();
      if (b >= 0 && (IsAsciiLetter(b) || IsDigit(b))) {
        kept[count++] = static_cast<char>(b);
        continue;
      }
      terminator = b;  // -1 at the end of the input
      break;
    }
    kept[count] = 0;

    if (count < kNamedReferenceMax) {
      for (const HtmlEntity* e = group.first; e != group.last; ++e) {
        if (std::strcmp(e->name, kept) == 0) {
          Append(e->code);
          if (terminator >= 0 && terminator != ';') UngetByte(terminator);
          return true;
        }
      }
    }
    // The shortest reference that the kept bytes begin with.
    int matched = 0;
    const HtmlEntity* found = nullptr;
    for (const HtmlEntity* e = group.first; e != group.last && !found; ++e) {
      const int length = static_cast<int>(std::strlen(e->name));
      if (length <= count && std::memcmp(e->name, kept, static_cast<size_t>(length)) == 0) {
        found = e;
        matched = length;
      }
    }
    if (found) {
      Append(found->code);
    } else {
      Append(u'&');
    }
    if (terminator >= 0) UngetByte(terminator);
    for (int i = count - 1; i >= matched; --i) UngetByte(static_cast<unsigned char>(kept[i]));
    return true;
  }

  Document& doc_;
  char16_t unicode_[256];
  // UTF-8 or UTF-16 input: the text's bytes from 0x80 on are UTF-8 sequences.
  const bool unicodeInput_ = InputEncoding != ENC_CODEPAGE;
  ParamList params_;
};

}  // namespace

HtmlEntityGroup HtmlEntityTable(int letter) {
  HtmlEntityGroup group;
  if (letter < 0 || letter > 255 || kEntityIndex.last[letter] == 0) return group;
  group.first = kEntities + kEntityIndex.first[letter];
  group.last = kEntities + kEntityIndex.last[letter];
  return group;
}

void HtmlEndLine(Document& doc) {
  if (Html.SkipText != 0) return;
  EndLine(doc, LINE_STRUCTURED);
  Html.ParagraphBreakDone = 0;
}

void HtmlAppendChar(Document& doc, char16_t c) {
  if (Html.SkipText != 0) return;
  AppendChar(doc, c, LINE_STRUCTURED);
  if (c != u' ' && c != u'\t') Html.ParagraphBreakDone = 0;
}

int HtmlListIndent() {
  // Levels whose five blanks would reach past the right margin add none: the
  // line could not show them, and every line of a deep list would carry them.
  const int fit = std::max(ConvertOptions.rightMargin, 0) / 5;
  return std::min({Html.ListLevel, kListCounterCount - 1, fit}) * 5;
}

void HtmlNewLines(Document& doc, int n) {
  if (Html.SkipText != 0) return;
  for (int i = 0; i < n; ++i) HtmlEndLine(doc);
  Line.count = 0;
  for (int i = 0; i < HtmlListIndent(); ++i) HtmlAppendChar(doc, u' ');
}

void ResetHtmlReaderForFile() {
  Html.SkipText = 0;
  Html.ParagraphBreakDone = 0;
  Html.PreLevel = 0;
  Html.ListLevel = 0;
  ResetHtmlTagState();
}

void ReadHtmlInput(Document& doc) {
  ResetHtmlReaderForFile();
  ResetReplayBuffer();
  NoCommentEnd = false;
  HtmlClosed = 0;  // until the end tag of html
  PAP.alignment = ALIGN_LEFT;
  ClearCurrentLine();
  HtmlLexer(doc).Run();
  CloseInput();
}

int ReadHtml(const std::string& path, Document& doc) {
  const std::optional<TextInput> input = OpenTextInput(path);
  if (!input) return 0;
  // Unicode input: the bytes below 0x80 through the table, the rest decoded.
  Html.codePage = input->encoding == ENC_CODEPAGE ? input->codePage : WIN;
  ReadHtmlInput(doc);
  StartDecoding(ENC_CODEPAGE);
  return 1;
}

}  // namespace muldo
