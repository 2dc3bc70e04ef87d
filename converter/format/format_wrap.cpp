// Indentation, wrapping at the right limit, alignment and justification.
#include "format/format_wrap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/codepage.h"
#include "options.h"

namespace muldo {

uint64_t WrapMovedBytes = 0;

IndentInputs ComputeIndentInputs(Document& doc) {
  IndentInputs in;
  auto& ps = doc.paragraphs;
  if (!ps.empty()) {
    in.minLi = ps[0].li;
    in.minRi = ps[0].ri;
  }
  for (size_t i = 1; i < ps.size(); ++i) {
    in.minLi = std::min(in.minLi, ps[i].li);
    in.minRi = std::min(in.minRi, ps[i].ri);
    if (ps[i].fi != 0) in.anyFi = true;
    if (ps[i].abzacFlags & ABZ_FOOTNOTE) ps[i].emptyBefore = 0;
  }
  if (doc.docFlags & 1) {
    // The page sizes come from the file as they stand: their difference is taken
    // without overflow and kept within an int.
    const long long width = static_cast<long long>(doc.paperw) - doc.margl - doc.margr;
    in.width = static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
  }
  return in;
}

namespace {

// Bytes that end a run of ordinary bytes: blank, TAB and NUL.
inline bool IsStop(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Lays out one paragraph in a buffer that grows as the lines are built.
class LineWrapper {
 public:
  LineWrapper(int left, int first, int width, int alignment, bool noJustify)
      : left_(left), width_(width), alignment_(alignment), noJustify_(noJustify) {
    out_.assign(static_cast<size_t>(first), ' ');
    col_ = first;
    wordStart_ = gapFloor_ = Built();
  }

  std::string Run(const char* text, int length) {
    out_.reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 4 + 16);
    if (length > 0 && text[0] == '-') gapFloor_ += 2;  // the blank after a leading dash keeps its width
    // A blank before '-' is no break opportunity: no line begins with a dash.
    auto breaksHere = [&](int i) {
      return text[i] == '\t' || (text[i] == ' ' && !(i + 1 < length && text[i + 1] == '-'));
    };
    // Whether the text holds a NUL or a TAB at all, so that the windows need not be searched.
    const bool anyNul = length > 0 && std::memchr(text, '\0', static_cast<size_t>(length));
    const bool anyTab = length > 0 && std::memchr(text, '\t', static_cast<size_t>(length));
    for (int ci = 0; ci <= length;) {
      if (col_ < width_ && ci < length) {
        // Short of column W every byte takes one column and nothing but the
        // last break opportunity matters: the window is copied at once.
        const int window = std::min(width_ - col_, length - ci);
        const char* src = text + ci;
        if (!anyNul || !std::memchr(src, '\0', static_cast<size_t>(window))) {
          const int at = Built();
          out_.append(src, static_cast<size_t>(window));
          char* out = out_.data() + at;
          if (anyTab) {
            for (char* tab = out; (tab = static_cast<char*>(std::memchr(tab, '\t', out + window - tab)));)
              *tab = ' ';
          }
          for (int i = window - 1; i >= 0; --i) {
            if (breaksHere(ci + i)) {
              wordStart_ = at + i + 1;
              break;
            }
          }
          col_ += window;
          ci += window;
          continue;
        }
      }
      if (ci == length || text[ci] == '\0') {
        if (col_ > width_) Overflow(true);
        break;
      }
      if (breaksHere(ci)) {
        if (col_ == width_) {
          LineFull();
        } else if (col_ < width_) {
          ++col_;
          out_.push_back(' ');
          wordStart_ = Built();
        } else {
          Overflow(false);
        }
        ++ci;
        continue;
      }
      // A run of ordinary bytes is copied at once; breakPos is the byte that lands on column W.
      int end = ci + 1;
      for (;;) {
        while (end < length && !IsStop(text[end])) ++end;
        if (end < length && text[end] == ' ' && end + 1 < length && text[end + 1] == '-') {
          ++end;  // a blank before a dash belongs to the run
          continue;
        }
        break;
      }
      const int run = end - ci;
      if (col_ <= width_ && col_ + run > width_) breakPos_ = Built() + (width_ - col_);
      out_.append(text + ci, static_cast<size_t>(run));
      col_ += run;
      ci = end;
    }
    EndOfParagraph();
    return std::move(out_);
  }

 private:
  // The number of bytes built so far: the position of the next one.
  int Built() const { return static_cast<int>(out_.size()); }

  void Insert(int pos, int count) {
    if (count <= 0) return;
    WrapMovedBytes += static_cast<uint64_t>(Built() - pos);
    out_.insert(static_cast<size_t>(pos), static_cast<size_t>(count), ' ');
  }

  // A blank or a non-breaking space: where a word glued together by them may
  // be broken when it cannot stay whole.
  bool IsSpace(char c) const {
    return c == ' ' || IsNbsp(static_cast<uint8_t>(c), ConvertOptions.outputCodePage);
  }

  // Widens the gaps of the finished line from the right, one blank each pass:
  // of the blanks missing up to column W, every gap between gapFloor and the
  // byte before wordStart - 1 gets an equal share, and the rightmost gaps one
  // more each for the rest. All the blanks are put in with one move of each piece.
  void Justify() {
    const int missing = width_ - col_;
    if (missing <= 0) return;
    // The last blank of each gap, right to left; with as many gaps as blanks
    // missing, the gaps further left get none and need not be found.
    gaps_.clear();
    for (int k = wordStart_ - 2; static_cast<int>(gaps_.size()) < missing;) {
      while (k > gapFloor_ && out_[k] != ' ') --k;
      if (k <= gapFloor_) break;
      gaps_.push_back(k);
      while (k > gapFloor_ && out_[k] == ' ') --k;
    }
    const int count = static_cast<int>(gaps_.size());
    if (count == 0) return;
    const int share = missing / count;
    const int extra = missing % count;
    int from = Built();
    out_.resize(static_cast<size_t>(from + missing));
    int to = Built();
    for (int g = 0; g < count; ++g) {
      const int k = gaps_[static_cast<size_t>(g)];
      const int piece = from - k;
      to -= piece;
      std::memmove(out_.data() + to, out_.data() + k, static_cast<size_t>(piece));
      WrapMovedBytes += static_cast<uint64_t>(piece);
      const int blanks = share + (g < extra ? 1 : 0);
      to -= blanks;
      std::memset(out_.data() + to, ' ', static_cast<size_t>(blanks));
      from = k;
    }
    col_ += missing;
    wordStart_ += missing;
  }

  // Aligns or justifies the line that begins at lineStart and puts the left indent in front.
  // movesWord: the word being carried to the next line follows the inserted blanks.
  void FinishLine(bool movesWord) {
    int added = 0;
    if (alignment_ == ALIGN_CENTRE) {
      added = std::max(0, (width_ - col_) / 2);
      Insert(lineStart_, added);
    } else if (alignment_ == ALIGN_RIGHT) {
      added = std::max(0, width_ - col_);
      Insert(lineStart_, added);
    } else if (!noJustify_) {
      Justify();  // moves wordStart itself
    }
    Insert(lineStart_, left_);
    added += left_;
    if (movesWord) wordStart_ += added;
  }

  // A blank or TAB exactly at column W ends the line; the blank itself is not written.
  void LineFull() {
    out_.push_back('\n');
    FinishLine(false);
    lineStart_ = wordStart_ = gapFloor_ = Built();
    col_ = 0;
  }

  // The word just copied has passed column W.
  void Overflow(bool atEnd) {
    const int wlen = Built() - wordStart_;
    const int prefix = col_ - wlen;
    if (prefix > width_ / 2 && wordStart_ > lineStart_) {
      out_[wordStart_ - 1] = '\n';
      col_ = col_ - wlen - 1;
      FinishLine(true);
      gapFloor_ = lineStart_ = wordStart_;
      col_ = Built() - wordStart_;
      breakPos_ = wordStart_ + width_;
    }
    if (col_ > width_) {
      if (IsRowOfOneByte()) {
        // A rule of one repeated character is cut at the margin.
        if (breakPos_ >= wordStart_ && breakPos_ < Built()) out_.resize(static_cast<size_t>(breakPos_));
        if (!atEnd) {
          out_.push_back('\n');
          Insert(lineStart_, left_);
          breakPos_ += left_;
          gapFloor_ = lineStart_ = Built();
          col_ = 0;
        }
      } else {
        SplitWord();
      }
    }
    ++col_;
    out_.push_back(' ');
    wordStart_ = Built();
  }

  // Splits the word that passes column W into lines of at most W columns.
  // The last blank or non-breaking space inside the word with no more than W
  // columns before it ends a line there; only a piece without one is cut at
  // the margin. The bytes beyond the line being finished wait in rest_, so
  // that putting blanks and line ends into the line moves no more than the
  // line itself: the cost grows with the word's length, not its square.
  void SplitWord() {
    rest_.assign(out_, static_cast<size_t>(breakPos_));
    out_.resize(static_cast<size_t>(breakPos_));
    size_t taken = 0;
    const auto waiting = [&] { return static_cast<int>(rest_.size() - taken); };
    // The byte at position i as if the waiting bytes stood at the end of the buffer.
    const auto byteAt = [&](int i) {
      if (i < Built()) return out_[static_cast<size_t>(i)];
      const size_t r = taken + static_cast<size_t>(i - Built());
      return r < rest_.size() ? rest_[r] : '\0';
    };
    // Brings the waiting bytes up to breakPos into the buffer.
    const auto refill = [&] {
      const int count = std::min(breakPos_ - Built(), waiting());
      if (count <= 0) return;
      out_.append(rest_, taken, static_cast<size_t>(count));
      taken += static_cast<size_t>(count);
    };
    do {
      int at = breakPos_;
      const int floor = std::max(wordStart_, lineStart_);
      while (at > floor && !IsSpace(byteAt(at))) --at;
      if (at > floor) {
        if (at < Built()) {
          out_[static_cast<size_t>(at)] = '\n';
        } else {
          out_.push_back('\n');
          ++taken;
        }
        wordStart_ = at + 1;
        col_ = at - lineStart_;
        FinishLine(true);
        gapFloor_ = lineStart_ = wordStart_;
        col_ = Built() - wordStart_ + waiting();
        breakPos_ = wordStart_ + width_;
        refill();
        continue;
      }
      out_.push_back('\n');
      Insert(lineStart_, left_);
      breakPos_ += left_;
      gapFloor_ = lineStart_ = breakPos_ + 1;
      col_ = Built() - breakPos_ - 1 + waiting();
      breakPos_ = breakPos_ + width_ + 1;
      refill();
    } while (col_ > width_);
    out_.append(rest_, taken);
    rest_.clear();
  }

  bool IsRowOfOneByte() const {
    if (wordStart_ >= Built()) return false;
    const char first = out_[wordStart_];
    for (int i = wordStart_ + 1; i < Built(); ++i) {
      if (out_[i] != first) return false;
    }
    return true;
  }

  void EndOfParagraph() {
    if (alignment_ == ALIGN_CENTRE) {
      while (Built() > 0 && out_.back() == ' ') {
        out_.pop_back();
        --col_;
      }
      Insert(lineStart_, std::max(0, (width_ - col_) / 2));
    } else if (alignment_ == ALIGN_RIGHT) {
      Insert(lineStart_, std::max(0, width_ - col_));
    }
    Insert(lineStart_, left_);
    while (Built() > 0 && out_.back() == ' ') out_.pop_back();
  }

  std::string out_;  // the lines built so far, split by '\n'
  const int left_;
  const int width_;
  const int alignment_;
  const bool noJustify_;
  int lineStart_ = 0;
  int col_ = 0;
  int wordStart_ = 0;
  int gapFloor_ = 0;
  int breakPos_ = 0;
  std::vector<int> gaps_;
  std::string rest_;  // the bytes of a word being split that lie beyond the current line
};

// The bytes of a paragraph that count: up to narrowLength (the wrapping stops at a NUL).
int TextLength(const Abzac& a) {
  return std::min<int>(a.narrowLength, static_cast<int>(a.narrowText.size()));
}

// Scales a twips value to columns of the right margin. Values far beyond any
// line (a page of odd sizes) stop at a bound the later sums cannot overflow
// from; the wrapping keeps every indent within the line anyway.
int ToColumns(long long twips, int r, int width) {
  constexpr long long kBound = 1 << 24;
  return static_cast<int>(std::clamp<long long>(twips * r / width, -kBound, kBound));
}

// The leading blanks that a paragraph's first-line indent is measured from.
// The first paragraph of a footnote text has none of the input's own: its
// count is the blanks between the note's number and its text, which the blank
// after the note's stars stands for, or the narrowing's indent for a note.
// It is taken at the document's usual indent, so that the note's lines stand
// where those of an ordinary paragraph with its properties would.
int MeasuredLead(const Document& doc, const Abzac& p) {
  const bool opensFootnote = (p.abzacFlags & ABZ_FOOTNOTE) != 0 && p.footnoteRefs != 0;
  return opensFootnote ? doc.lineIndent : p.leadSpaces;
}

// Indents of a run of paragraphs that share their flags, li and ri, from the page geometry.
void ComputeRun(Document& doc, size_t from, const IndentInputs& in) {
  auto& ps = doc.paragraphs;
  const int r = ConvertOptions.rightMargin;
  const int a = IndentWithinMargin(ConvertOptions);
  const Abzac& head = ps[from];
  const int flags = head.abzacFlags & ~ABZ_INDENT_SET;
  const int li = head.li;
  const int ri = head.ri;
  for (size_t j = from; j < ps.size(); ++j) {
    Abzac& p = ps[j];
    if ((p.abzacFlags & ~ABZ_INDENT_SET) != flags || p.li != li || p.ri != ri) break;
    p.leftIndent = ToColumns(static_cast<long long>(p.li) - in.minLi, r, in.width);
    const int lead = MeasuredLead(doc, p);
    if (p.fi != 0) {
      const int t = ToColumns(p.fi, r, in.width);
      p.firstIndent = t < 10 ? lead + a - doc.lineIndent : t + lead - doc.lineIndent;
    } else {
      const bool own = in.anyFi && (lead != doc.lineIndent || lead == 0);
      p.firstIndent = own ? lead : a;
    }
    if (p.ri == 0) {
      p.rightLimit = r;
    } else {
      p.rightLimit = std::min(r, ToColumns(static_cast<long long>(in.width) - p.ri + in.minRi, r, in.width));
    }
    p.abzacFlags |= ABZ_INDENT_SET;
  }
}

// First-line indent of a plain text from its leading blanks and the input's layout.
int PlainFirstIndent(const Document& doc, const Abzac& p) {
  const int r = ConvertOptions.rightMargin;
  const int a = IndentWithinMargin(ConvertOptions);
  const int measured = MeasuredLead(doc, p);
  const long long lead = measured;
  const int lineWidth = doc.lineWidth;
  if (lineWidth == r) return measured;
  if (lead <= doc.lineIndent) return a;
  if (lineWidth == 0 || lineWidth >= 200) return lead < 20 ? static_cast<int>(lead + a - doc.lineIndent) : a;
  const long long t = lead * r / lineWidth;
  long long first = lineWidth < r ? t + (r - lineWidth) / 4 : t - (lineWidth - r) / 4;
  while (first > 0 && p.narrowLength + first > r) --first;
  return static_cast<int>(first);
}

}  // namespace

std::string WrapText(const std::string& text, int left, int first, int right, int alignment, bool noJustify) {
  if (alignment == ALIGN_CENTRE || alignment == ALIGN_RIGHT) {
    first = 0;
    noJustify = true;
  }
  // A left indent at or beyond the right limit still leaves one column per
  // line, and no line passes the right limit.
  left = std::clamp(left, 0, std::max(right - 1, 0));
  const int width = std::max(right - left, 1);
  // A first-line indent wider than the line would only pad it with blanks.
  first = std::clamp(first, 0, width);
  LineWrapper wrapper(left, first, width, alignment, noJustify);
  return wrapper.Run(text.c_str(), static_cast<int>(text.size()));
}

void LayoutParagraphs(Document& doc, const IndentInputs& in) {
  auto& ps = doc.paragraphs;
  const int r = ConvertOptions.rightMargin;
  const int a = IndentWithinMargin(ConvertOptions);
  const bool geometry = (doc.docFlags & 1) && in.width != 0;
  for (size_t i = 0; i < ps.size(); ++i) {
    Abzac& p = ps[i];
    if (p.abzacFlags & ABZ_PSEUDOGRAPHICS) continue;
    const int len = TextLength(p);
    if (len == 0) {
      p.narrowText.clear();
      p.narrowLength = 0;
      continue;
    }
    if (len != static_cast<int>(p.narrowText.size())) p.narrowText.resize(static_cast<size_t>(len));
    int left = 0, first = a, right = r;
    if (!ConvertOptions.autoIndent) {
      // fixed indents
    } else if (!geometry) {
      first = PlainFirstIndent(doc, p);
    } else {
      if (!(p.abzacFlags & ABZ_INDENT_SET)) ComputeRun(doc, i, in);
      left = p.leftIndent;
      first = p.firstIndent;
      right = p.rightLimit;
    }
    p.narrowText = WrapText(p.narrowText, left, first, right, p.alignment, ConvertOptions.raggedRight);
    p.narrowLength = static_cast<int>(p.narrowText.size());
  }
}

}  // namespace muldo
