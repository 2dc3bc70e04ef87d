// Regular expressions over code-page-1251 text, on PCRE2 (8-bit, no UTF).
#include "core/regexpr.h"

// Must come before pcre2.h, which refuses to compile without it; the value 8 makes the unsuffixed
// names such as pcre2_compile mean the byte-wide functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "core/cp1251_tables.h"

namespace tovik {

namespace {

constexpr unsigned char kCapitalA = 0xC0, kCapitalYa = 0xDF, kCapitalYo = 0xA8;
constexpr unsigned char kSmallA = 0xE0, kSmallYa = 0xFF, kSmallYo = 0xB8;

// Ё and ё lie outside the contiguous Russian ranges of code page 1251: every
// class range "А-Я" and "а-я" gets the missing letter appended.
std::string TranslateExpression(const std::string& e) {
  std::string out;
  out.reserve(e.size() + 8);
  bool inClass = false;
  const std::size_t n = e.size();
  // Gives 0 past the end, so the look-ahead tests below need no bounds check of their own.
  auto at = [&e, n](std::size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(e[i]) : 0; };
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = at(i);
    // An escaped character is copied together with its backslash, so "\[" opens no class and "\]"
    // closes none.
    if (c == '\\') {
      out += e[i];
      if (i + 1 < n) out += e[++i];
      continue;
    }
    // Outside a class "А-Я" is three literal characters and must stay as it is.
    if (!inClass) {
      out += e[i];
      if (c == '[') {
        inClass = true;
        if (at(i + 1) == '^') out += e[++i];
        if (at(i + 1) == ']') out += e[++i];  // a leading "]" is literal
      }
      continue;
    }
    // Copied whole, because its inner "]" would otherwise count as the end of the class: in
    // "[[:digit:]А-Я]" the range would then miss its Ё.
    if (c == '[' && at(i + 1) == ':') {  // [:alpha:] and its kind
      std::size_t close = e.find(":]", i + 2);
      if (close != std::string::npos) {
        out.append(e, i, close + 2 - i);
        i = close + 1;
        continue;
      }
    }
    if (c == ']') {
      inClass = false;
      out += e[i];
      continue;
    }
    // Only the two full ranges are widened: "[А-Я]" becomes "[А-ЯЁ]", while "[А-П]" passes
    // unchanged. The range takes three bytes, two skipped here and one by the loop.
    if (at(i + 1) == '-' &&
        ((c == kCapitalA && at(i + 2) == kCapitalYa) || (c == kSmallA && at(i + 2) == kSmallYa))) {
      out.append(e, i, 3);
      out += static_cast<char>(c == kCapitalA ? kCapitalYo : kSmallYo);
      i += 2;
      continue;
    }
    out += e[i];
  }
  return out;
}

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  int len = pcre2_get_error_message(code, buffer, sizeof buffer);
  // A negative length means PCRE2 has no text for the code or the buffer is too small; the bare
  // number is reported then.
  if (len < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(len));
}

}  // namespace

// Owns the PCRE2 handles. The context lives as long as the object, while the code and its match
// data are dropped together, since the match data is sized for that one pattern.
struct TRegExpr::Engine {
  pcre2_compile_context* context = nullptr;
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;

  ~Engine() {
    Clear();
    if (context) pcre2_compile_context_free(context);
  }
  void Clear() {
    if (match) pcre2_match_data_free(match);
    if (code) pcre2_code_free(code);
    match = nullptr;
    code = nullptr;
  }
};

TRegExpr::TRegExpr() : engine_(std::make_unique<Engine>()) {
  engine_->context = pcre2_compile_context_create(nullptr);
  if (!engine_->context) throw std::bad_alloc();
  // PCRE2 keeps the pointer and does not copy the tables, so they must outlive every expression
  // compiled here. They supply the letter classes and case folding for bytes above 127.
  pcre2_set_character_tables(engine_->context, Cp1251RegExprTables());
}

TRegExpr::TRegExpr(const std::string& expression) : TRegExpr() { SetExpression(expression); }

// Defined here because unique_ptr can destroy Engine only where its type is complete.
TRegExpr::~TRegExpr() = default;

void TRegExpr::SetExpression(const std::string& expression) {
  // The old expression goes first: if the new one does not compile, no code is left and the next
  // Exec raises ERegExpr instead of searching with the former pattern.
  engine_->Clear();
  matched_ = false;
  expression_ = expression;
  const std::string pattern = TranslateExpression(expression);
  int error = 0;
  PCRE2_SIZE offset = 0;
  // The NEVER options stop a pattern from turning on UTF or Unicode properties itself, as "(*UTF)"
  // would; the text is single bytes of code page 1251, not UTF-8.
  const uint32_t options =
      PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C;
  engine_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                &offset, engine_->context);
  if (!engine_->code)
    throw ERegExpr("TRegExpr(comp): " + ErrorText(error) + " (pos " + std::to_string(offset + 1) + ")", error,
                   static_cast<std::ptrdiff_t>(offset + 1));
  engine_->match = pcre2_match_data_create_from_pattern(engine_->code, nullptr);
  if (!engine_->match) throw std::bad_alloc();
}

bool TRegExpr::ExecFrom(std::size_t offset) {
  // Cleared before anything can fail, so a search without result or with an exception leaves no
  // old match to be read.
  matched_ = false;
  if (!engine_->code) throw ERegExpr("TRegExpr(exec): no expression", 0, -1);
  // An offset equal to the size is still searched, as an empty match may sit there; one beyond it
  // ends the iteration.
  if (offset > input_.size()) return false;
  // The whole input is passed with an offset, not its tail, so "^" and lookbehind still see the
  // text before the offset.
  int rc = pcre2_match(engine_->code, reinterpret_cast<PCRE2_SPTR>(input_.data()), input_.size(), offset, 0,
                       engine_->match, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw ERegExpr("TRegExpr(exec): " + ErrorText(rc), rc, -1);
  matched_ = true;
  return true;
}

bool TRegExpr::Exec(const std::string& input) {
  // The copy keeps the text that the match offsets refer to; Match, Replace and Split read it
  // later.
  input_ = input;
  return ExecFrom(0);
}

bool TRegExpr::ExecNext() {
  if (!matched_) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(engine_->match);
  std::size_t next = ov[1];
  // Without this step the same empty match would be found forever. "x*" on "ab" matches at offsets
  // 0, 1 and 2; the next offset, 3, is past the end and stops the search.
  if (ov[1] == ov[0]) ++next;  // an empty match: one character further
  return ExecFrom(next);
}

// Counts the groups in the expression, whether or not they took part in the match; -1 without a
// match.
int TRegExpr::SubExprMatchCount() const {
  if (!matched_) return -1;
  uint32_t groups = 0;
  pcre2_pattern_info(engine_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
  return static_cast<int>(groups);
}

std::ptrdiff_t TRegExpr::MatchPos(int group) const {
  if (!matched_ || group < 0 || group > SubExprMatchCount()) return 0;
  // The vector holds a start and end offset per group: group 2 has its start at index 4 and its
  // end at index 5.
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(engine_->match);
  if (static_cast<uint32_t>(group) >= pcre2_get_ovector_count(engine_->match) || ov[2 * group] == PCRE2_UNSET)
    return 0;
  return static_cast<std::ptrdiff_t>(ov[2 * group]) + 1;
}

std::ptrdiff_t TRegExpr::MatchLen(int group) const {
  // Position 0 covers no match, a bad group number and an unused group, so the vector is read only
  // for a valid group.
  if (MatchPos(group) == 0) return 0;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(engine_->match);
  return static_cast<std::ptrdiff_t>(ov[2 * group + 1] - ov[2 * group]);
}

std::string TRegExpr::Match(int group) const {
  std::ptrdiff_t pos = MatchPos(group);
  if (pos == 0) return std::string();
  return input_.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(MatchLen(group)));
}

// Takes one digit per reference: "$12" is group 1 followed by "2". Any other "$" is copied as it
// stands, and inserted text is not scanned again.
std::string TRegExpr::Substitute(const std::string& templ) const {
  std::string out;
  out.reserve(templ.size());
  for (std::size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    if (c == '$' && i + 1 < templ.size()) {
      char d = templ[i + 1];
      if (d >= '0' && d <= '9') {
        out += Match(d - '0');
        ++i;
        continue;
      }
      if (d == '&') {
        out += Match(0);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string TRegExpr::Replace(const std::string& input, const std::string& replacement,
                              bool useSubstitution) {
  std::string out;
  std::size_t position = 0;  // 0-based start of the text not yet copied
  // Each round copies the gap before the match, then the replacement. Replacing "x*" by "-" in
  // "ab" gives "-a-b-": the character passed over after an empty match is copied as part of the
  // next gap.
  for (bool found = Exec(input); found; found = ExecNext()) {
    std::size_t start = static_cast<std::size_t>(MatchPos(0) - 1);
    out.append(input_, position, start - position);
    out += useSubstitution ? Substitute(replacement) : replacement;
    position = start + static_cast<std::size_t>(MatchLen(0));
  }
  out.append(input_, position, std::string::npos);
  return out;
}

// Appends to pieces without clearing it. Cutting "a,,b" at "," gives "a", "" and "b", or "a,", ","
// and "b" with separators kept; without a match the whole input is the single piece.
void TRegExpr::Split(const std::string& input, std::vector<std::string>& pieces, bool keepSeparators) {
  std::size_t position = 0;
  for (bool found = Exec(input); found; found = ExecNext()) {
    std::size_t start = static_cast<std::size_t>(MatchPos(0) - 1);
    std::size_t length = static_cast<std::size_t>(MatchLen(0));
    std::string piece = input_.substr(position, start - position);
    if (keepSeparators) piece.append(input_, start, length);
    pieces.push_back(std::move(piece));
    position = start + length;
  }
  pieces.push_back(input_.substr(position));
}

bool MatchesRegExpr(const std::string& expression, const std::string& input) {
  TRegExpr r(expression);
  return r.Exec(input);
}

std::string ReplaceByRegExpr(const std::string& expression, const std::string& input,
                             const std::string& replacement, bool useSubstitution) {
  TRegExpr r(expression);
  return r.Replace(input, replacement, useSubstitution);
}

void SplitByRegExpr(const std::string& expression, const std::string& input, std::vector<std::string>& pieces,
                    bool keepSeparators) {
  // Cleared before the expression compiles, so the list is empty if ERegExpr is raised; input must
  // not be one of its elements.
  pieces.clear();
  TRegExpr r(expression);
  r.Split(input, pieces, keepSeparators);
}

}  // namespace tovik
