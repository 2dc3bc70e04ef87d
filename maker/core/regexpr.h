// Regular expressions over code-page-1251 text.
//
// TRegExpr is the engine object the formatter, the proper-name search and the
// dictionary search work with.  Its rules:
//   - matching is case-sensitive unless the expression asks for "(?i)";
//     case folding knows the Russian letters;
//   - the class ranges "А-Я" and "а-я" take in Ё and ё;
//   - "\s" is exactly blank, TAB, LF, CR and form feed;
//   - "^" matches only at the start of the whole input, "$" only at its very
//     end, and "." matches every character, line ends included;
//   - matches are found left to right without overlap; after an empty match
//     the search goes on one character further, and an empty match is
//     possible at the very end of the input, also right after another match.
// An expression that does not compile raises ERegExpr.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovik {

class ERegExpr : public std::runtime_error {
 public:
  ERegExpr(const std::string& message, int errorCode, std::ptrdiff_t errorPos)
      : std::runtime_error(message), ErrorCode(errorCode), CompilerErrorPos(errorPos) {}
  int ErrorCode;                    // the engine's error number
  std::ptrdiff_t CompilerErrorPos;  // 1-based offset in the expression, or -1
};

class TRegExpr {
 public:
  TRegExpr();
  explicit TRegExpr(const std::string& expression);
  ~TRegExpr();
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  // Sets the expression; it is compiled at once.
  void SetExpression(const std::string& expression);
  const std::string& Expression() const { return expression_; }

  // Searches the input from its start; true when a match was found.
  bool Exec(const std::string& input);
  // Searches on after the last match by the rules above.
  bool ExecNext();

  // Last match: positions are 1-based as the rest of Tovik counts; group 0 is
  // the whole match.  A group that took no part gives position 0, length 0.
  int SubExprMatchCount() const;
  std::ptrdiff_t MatchPos(int group = 0) const;
  std::ptrdiff_t MatchLen(int group = 0) const;
  std::string Match(int group = 0) const;

  // The template with "$0".."$9" and "$&" put in from the last match.
  std::string Substitute(const std::string& templ) const;

  // Every match of the input replaced by the template ("$1" and the other
  // group references taken in only when useSubstitution is true).
  std::string Replace(const std::string& input, const std::string& replacement, bool useSubstitution);

  // Cuts the input at every match.  Each piece is the text before a match,
  // with the matched text appended when keepSeparators is true; after the
  // last match the rest of the input is the last piece, even when empty.
  void Split(const std::string& input, std::vector<std::string>& pieces, bool keepSeparators);

 private:
  bool ExecFrom(std::size_t offset);

  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::string expression_;
  std::string input_;
  bool matched_ = false;
};

// True when the expression matches anywhere in the input.
bool MatchesRegExpr(const std::string& expression, const std::string& input);

// The input with every match of the expression replaced by the template.
std::string ReplaceByRegExpr(const std::string& expression, const std::string& input,
                             const std::string& replacement, bool useSubstitution);

// The list cleared and filled with the pieces of TRegExpr::Split.
void SplitByRegExpr(const std::string& expression, const std::string& input, std::vector<std::string>& pieces,
                    bool keepSeparators);

}  // namespace tovik
