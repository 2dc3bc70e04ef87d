// Command-line options: the defaults and the letter-by-letter walk of one
// option argument.
#include "options.h"

#include <climits>
#include <string>
#include <sys/stat.h>

#include "run_state.h"

namespace muldo {

// Turns option arguments into settings in the one global record, which the joining and
// line-building code reads. An argument is walked left to right with a single shared position: a
// letter picks the setting, takes its own switch, number or value character, and the walk resumes
// behind it. So "-a8k-" sets paraIndent to 8 and recurseDirs to false. Settings pile up over
// calls, a later letter overriding an earlier one. The two tests at the end only classify an
// argument and leave the record alone.
ConvertOptionsRecord ConvertOptions;

void SetDefaultOptions(ConvertOptionsRecord& options) {
  // Read before the assignment below, which overwrites the whole record.
  const bool quiet = options.quietMode;
  options = ConvertOptionsRecord{};
  options.quietMode = quiet;
}

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks one option argument; pos always points at the next character to look at.
class OptionWalk {
 public:
  explicit OptionWalk(std::string_view text) : text_(text) {}

  void Run() {
    // A stop request leaves the rest of the argument unapplied; letters already handled keep their
    // effect.
    while (StopRequested == 0 && pos_ < text_.size()) {
      const char c = text_[pos_++];
      // The range also lets through the six ASCII characters between 'Z' and 'a', such as '_';
      // they end in the default case of HandleLetter.
      if (c < 'A' || c > 'z') continue;  // outside the option range, "/" and digits among them
      HandleLetter(Upper(c));
    }
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Switch: a following "-" turns the option off and is taken; otherwise on.
  bool Switch() {
    if (!AtEnd() && text_[pos_] == '-') {
      ++pos_;
      return false;
    }
    return true;
  }

  // Optional "-", reported through minus, then a run of digits (0 without digits).
  // Numbers too long for an int stay at the largest int.
  int Number(bool* minus = nullptr) {
    if (!AtEnd() && text_[pos_] == '-') {
      ++pos_;
      if (minus) *minus = true;
    }
    long long value = 0;
    while (!AtEnd() && IsDigit(text_[pos_])) {
      value = value * 10 + (text_[pos_] - '0');
      // Clamping at each digit keeps the next multiplication by ten well inside long long, however
      // many digits follow.
      if (value > INT_MAX) value = INT_MAX;
      ++pos_;
    }
    return static_cast<int>(value);
  }

  // The value character after an option letter; false when the argument has ended.
  bool ValueChar(char& value) {
    // The callers then break off, so a letter at the very end of the argument leaves its setting
    // as it was.
    if (AtEnd()) return false;
    value = text_[pos_++];
    return true;
  }

  void HandleLetter(char letter) {
    ConvertOptionsRecord& o = ConvertOptions;
    char v = 0;
    switch (letter) {
      case 'A':
        // The minus is taken but not reported here, so "a-8" gives 8; "a" without digits gives 0
        // and is raised to 2.
        o.paraIndent = Number();
        if (o.paraIndent < 2) o.paraIndent = 2;
        if (o.paraIndent > kMaxLineWidth) o.paraIndent = kMaxLineWidth;
        break;
      case 'B': o.deleteBak = Switch(); break;
      case 'C': {
        const bool on = Switch();
        o.centreAlways = on;
        o.detectHeadings = on;
        break;
      }
      // Also discards what earlier letters and arguments set, so only options after it count.
      case 'D': SetDefaultOptions(o); break;
      case 'E':
        if (!ValueChar(v)) break;
        if (v == '0') {
          o.eolMode = EOL_LF;
        } else if (v == '1') {
          o.eolMode = EOL_CR;
        } else if (v == '2') {
          o.eolMode = EOL_CRLF;
        } else {
          o.eolMode = EOL_CRLF;
          // "ek" therefore sets CR LF and then turns recurseDirs on.
          --pos_;  // examined again as an option letter
        }
        break;
      case 'F':
        if (!AtEnd() && text_[pos_] == '-') {
          ++pos_;
          o.formatText = false;
        } else {
          o.formatText = true;
          // Only the "on" form touches autoIndent; "f-" leaves it as it stands.
          o.autoIndent = false;
        }
        break;
      case 'I':
        if (!ValueChar(v)) break;
        switch (Upper(v)) {
          case 'W': o.inputCodePage = 1; break;
          case 'D': o.inputCodePage = 2; break;
          case 'K': o.inputCodePage = 3; break;
          case 'M': o.inputCodePage = 4; break;
          case 'I': o.inputCodePage = 5; break;
          default: o.inputCodePage = 0; break;
        }
        break;
      case 'K': o.recurseDirs = Switch(); break;
      case 'N': o.maxEmptyLines = Number(); break;
      case 'O':
        if (!ValueChar(v)) break;
        switch (Upper(v)) {
          case 'W': o.outputCodePage = 1; break;
          case 'K': o.outputCodePage = 3; break;
          case 'M': o.outputCodePage = 4; break;
          case 'I': o.outputCodePage = 5; break;
          default: o.outputCodePage = 2; break;
        }
        break;
      case 'R': {
        bool minus = false;
        const int margin = Number(&minus);
        o.raggedRight = minus;
        // A margin below 20 becomes 76, not 20: "r-15" gives ragged right at 76, "r-60" ragged
        // right at 60.
        o.rightMargin = margin < 20 ? 76 : (margin > kMaxLineWidth ? kMaxLineWidth : margin);
        break;
      }
      case 'V':
        if (!ValueChar(v)) break;
        switch (Upper(v)) {
          case 'T': o.inputFormat = 1; break;
          case 'R': o.inputFormat = 2; break;
          case 'D': o.inputFormat = 3; break;
          case 'H': o.inputFormat = 4; break;
          default: o.inputFormat = 0; break;
        }
        break;
      case 'W':
        if (!ValueChar(v)) break;
        o.outputToFile = Upper(v) != 'C';
        break;
      case 'Z':
        if (!ValueChar(v)) break;
        HandleSecondLetter(Upper(v));
        break;
      default: break;  // a character of the range that names no option
    }
  }

  void HandleSecondLetter(char letter) {
    ConvertOptionsRecord& o = ConvertOptions;
    char v = 0;
    switch (letter) {
      case 'A':
        if (!ValueChar(v)) break;
        switch (Upper(v)) {
          case 'F': o.paragraphType = PARAGRAPHS_JOINED; break;
          case 'P': o.paragraphType = PARAGRAPHS_EVERY_LINE; break;
          default: o.paragraphType = PARAGRAPHS_AUTO; break;  // "-" among them
        }
        break;
      case 'B': o.tableMarks = Switch(); break;
      case 'G': o.formatPseudographics = Switch(); break;
      case 'I': o.pictureInfo = Switch(); break;
      case 'P':
        if (!AtEnd() && text_[pos_] == '-') {
          ++pos_;  // digits after it are passed over by the walk
          o.playSpacing = 0;
        } else {
          o.playSpacing = Number();
          if (o.playSpacing > 10) o.playSpacing = 10;
        }
        break;
      case 'R': o.squeezeEmptyLines = Switch(); break;
      case 'S':
        if (!ValueChar(v)) break;
        o.footnotesAtEnd = Upper(v) == 'E';
        break;
      case 'T': o.htmlTitle = Switch(); break;
      case 'U': o.removeNbsp = Switch(); break;
      case 'W': o.noWord = Switch(); break;
      // The letter is used up, so the N of "ZN" never reaches maxEmptyLines.
      default: break;  // taken and ignored
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

void ParseOptions(std::string_view argument) { OptionWalk(argument).Run(); }

bool IsOptionArgument(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  if (argument.find('/', 1) != std::string_view::npos) return false;
  struct stat st;
  // lstat does not follow links, so a dangling link still counts as an existing name. The copy
  // supplies the terminating NUL that a string_view does not promise.
  return ::lstat(std::string(argument).c_str(), &st) != 0;
}

bool IsQuietArgument(std::string_view argument) {
  // The length test comes first and guards the indexing and substr. IsOptionArgument comes last,
  // so that "/ZN" naming an existing file stays a file argument.
  return argument.size() >= 3 && (argument[0] == '-' || argument[0] == '/') &&
         argument.substr(1, 2) == "ZN" && IsOptionArgument(argument);
}

}  // namespace muldo
