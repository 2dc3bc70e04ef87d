// Narrowing, footnote marks, hyphens and the output code page.
#include "format/format_narrow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "input/codepage.h"
#include "input/codepage_tables.h"
#include "options.h"
#include "run_state.h"

namespace muldo {

FoundWordList FoundWords;

namespace {

bool IsWordChar(uint8_t b) {
  const uint8_t k = CharClass[b];
  return k == 'R' || k == 'A' || k == 'X' || k == '1';
}

bool IsWordPart(uint8_t b) { return IsWordChar(b) || b == '-' || b == '\''; }

// The bytes of a paragraph that count: up to narrowLength. Loops that walk the
// bytes stop at a NUL themselves.
int CountedLength(const Abzac& a) {
  return std::min<int>(a.narrowLength, static_cast<int>(a.narrowText.size()));
}

// Text of a paragraph up to narrowLength or its first NUL, whichever comes first.
int TextLength(const Abzac& a) {
  const int limit = CountedLength(a);
  const void* nul = std::memchr(a.narrowText.data(), 0, static_cast<size_t>(limit));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - a.narrowText.data()) : limit;
}

void SetText(Abzac& a, std::string&& text) {
  a.narrowText = std::move(text);
  a.narrowLength = static_cast<int>(a.narrowText.size());
}

// The narrow text of one paragraph as it is built: a byte buffer that grows.
class NarrowBuilder {
 public:
  explicit NarrowBuilder(size_t expected) : buffer_(expected + 16, '\0') {}
  char* Room(size_t n) {
    if (used_ + n > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, used_ + n));
    return buffer_.data() + used_;
  }
  void Put(const char* bytes, size_t n) {
    std::memcpy(Room(n), bytes, n);
    used_ += n;
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Repeat(char c, size_t n) {
    std::memset(Room(n), c, n);
    used_ += n;
  }
  void Advance(size_t n) { used_ += n; }
  std::string Take() {
    buffer_.resize(used_);
    return std::move(buffer_);
  }

 private:
  std::string buffer_;
  size_t used_ = 0;
};

// The cp866 forms of the UTF-16 units met so far: UnicodeToDos is looked up
// once per distinct unit instead of once per character of the book.
class DosFormCache {
 public:
  DosFormCache() {
    std::fill(std::begin(length_), std::end(length_), kUnknown);
    std::fill(std::begin(single_), std::end(single_), kSingleUnknown);
  }

  void AppendTo(NarrowBuilder& out, char16_t c) {
    uint8_t len = length_[c];
    if (len == kUnknown) {
      const char* form = UnicodeToDos(c);
      const size_t n = std::min<size_t>(std::strlen(form), kMaxForm);
      std::memcpy(bytes_[c], form, n);
      length_[c] = len = static_cast<uint8_t>(n);
    }
    std::memcpy(out.Room(kMaxForm), bytes_[c], kMaxForm);
    out.Advance(len);
  }

  // 0x100 | the byte when c (no mark, not NUL) has a one-byte form; else 0.
  uint16_t Single(char16_t c) {
    uint16_t v = single_[c];
    if (v == kSingleUnknown) {
      v = 0;
      if (c != 0 && !IsMark(c)) {
        const char* form = UnicodeToDos(c);
        if (form[0] != 0 && form[1] == 0) v = static_cast<uint16_t>(0x100 | static_cast<uint8_t>(form[0]));
      }
      single_[c] = v;
    }
    return v;
  }

 private:
  static constexpr uint8_t kUnknown = 0xFF;
  static constexpr uint16_t kSingleUnknown = 0xFFFF;
  static constexpr size_t kMaxForm = 8;
  uint8_t length_[65536];
  char bytes_[65536][kMaxForm];
  uint16_t single_[65536];
};

}  // namespace

void NarrowParagraphs(Document& doc) {
  static DosFormCache dosForms;
  auto& paragraphs = doc.paragraphs;
  const int count = static_cast<int>(paragraphs.size());
  int footnoteNumber = 0;
  int scan = 0;
  for (int i = 0; i < count; ++i) {
    Abzac& a = paragraphs[i];
    const std::u16string& wide = a.wideText;
    const bool inFootnote = (a.abzacFlags & ABZ_FOOTNOTE) != 0;
    const size_t units = wide.size();
    NarrowBuilder out(units);
    int refs = 0;
    for (size_t k = 0; k < units; ++k) {
      // Most units have a one-byte form: they are copied in a tight loop.
      char* dst = out.Room(units - k);
      size_t written = 0;
      for (uint16_t v; k < units && (v = dosForms.Single(wide[k])) != 0; ++k)
        dst[written++] = static_cast<char>(v);
      out.Advance(written);
      if (k >= units) break;
      const char16_t c = wide[k];
      if (c == 0) break;
      if (!IsMark(c)) {
        dosForms.AppendTo(out, c);
        continue;
      }
      if (c == MARK_RULE) {
        if (k == 0 && (units == 1 || wide[1] == 0)) {
          const int dashes = ConvertOptions.rightMargin - ConvertOptions.paraIndent;
          if (dashes > 0) out.Repeat('-', static_cast<size_t>(dashes));
        }
      } else if (c == MARK_FOOTNOTE && !inFootnote) {
        if (!ConvertOptions.footnotesAtEnd) {
          ++refs;
          out.Repeat('*', static_cast<size_t>(refs));
        } else {
          ++footnoteNumber;
          out.Put("{" + std::to_string(footnoteNumber) + "}");
        }
      } else if (c == MARK_FOOTNOTE) {
        if (FirstFootnote == 0) {
          FirstFootnote = i;
          footnoteNumber = 0;
          scan = 0;
        }
        if (!ConvertOptions.footnotesAtEnd) {
          while (scan < FirstFootnote && paragraphs[scan].footnoteNo >= paragraphs[scan].footnoteRefs) ++scan;
          if (scan < FirstFootnote) {
            const int stars = ++paragraphs[scan].footnoteNo;
            out.Repeat('*', static_cast<size_t>(stars));
          }
          if (!(k + 1 < units && wide[k + 1] == u'*')) out.Put(" ", 1);
        } else {
          ++footnoteNumber;
          out.Put("{" + std::to_string(footnoteNumber) + "} ");
        }
        if (a.leadSpaces == 0) a.leadSpaces = 5;
        refs = 1;
      }
      // Format marks and every other mark leave no trace.
    }
    SetText(a, out.Take());
    a.footnoteRefs = refs;
    a.footnoteNo = 0;
    std::u16string().swap(a.wideText);
  }
}

void ShortenDoubleHyphens(Document& doc) {
  for (Abzac& a : doc.paragraphs) {
    const int len = CountedLength(a);
    std::string& t = a.narrowText;
    if (len == static_cast<int>(t.size()) && t.find("--") == std::string::npos) continue;
    int w = 0;
    for (int r = 0; r < len; ++r) {
      const char b = t[r];
      if (b == '\0') break;
      const bool endsRun = b == '-' && (r + 1 >= len || t[r + 1] != '-');
      if (endsRun && w >= 1 && t[w - 1] == '-' && (w == 1 || t[w - 2] != '-')) continue;
      t[w++] = b;
    }
    t.resize(static_cast<size_t>(w));
    a.narrowLength = w;
  }
}

int FindWholeWord(const char* word, const char* text, int textLength) {
  const auto* w = reinterpret_cast<const uint8_t*>(word);
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  const int m = static_cast<int>(std::strlen(word));
  if (m == 0) return 0;
  int shift[256];
  for (int& s : shift) s = m;
  for (int i = m - 1; i >= 0; --i) {
    int& s = shift[FoldTable[w[i]]];
    if (s == m) s = m - 1 - i;
  }
  const uint8_t last = FoldTable[w[m - 1]];
  auto boundary = [](uint8_t b) {
    const uint8_t k = CharClass[b];
    return b != '-' && b != '\'' && k != '1' && k != 'R' && k != 'A' && k != 'X';
  };
  int p = 0;
  while (p < textLength - m + 2) {
    const uint8_t tail = FoldTable[t[p + m - 1]];
    if (tail != last) {
      p += shift[tail];
      continue;
    }
    int j = 0;
    while (j < m - 1 && FoldTable[t[p + j]] == FoldTable[w[j]]) ++j;
    if (j < m - 1) {
      ++p;
      continue;
    }
    // A match at the first byte has nothing before it and counts as a word start.
    if ((p == 0 || boundary(t[p - 1])) && boundary(t[p + m])) return 1;
    p += m;
  }
  return 0;
}

namespace {

// Whole-word lookups in the document for the join marks. The first lookups
// search the texts (FindWholeWord); a document that asks for many gets an
// index of its whole words instead, so the cost stays linear in its size.
// A whole-word occurrence is exactly a maximal run of word characters, '-'
// and '\'' equal to the form through FoldTable, so the index holds the folded
// runs with their counts. Replacing '^' by 0x1F changes no run (neither byte
// is part of one); replacing it by '-' joins the two runs around it.
class DocumentSearch {
 public:
  explicit DocumentSearch(const Document& doc) : doc_(doc) {}

  bool Has(const std::string& form) {
    if (indexed_) return index_.count(Fold(form.data(), form.size())) != 0;
    if (misses_.count(form)) return false;
    if (++searches_ > kSearchesBeforeIndex) {
      BuildIndex();
      return Has(form);
    }
    for (const Abzac& a : doc_.paragraphs) {
      const int len = TextLength(a);
      if (len < static_cast<int>(form.size())) continue;
      if (FindWholeWord(form.c_str(), a.narrowText.c_str(), len)) return true;
    }
    // A miss stays a miss until a hyphen is restored.
    misses_.insert(form);
    return false;
  }

  // t[ci] is a '^' between two word parts and becomes '-'.
  void RestoreHyphen(std::string& t, int ci, int len) {
    int from = ci, to = ci + 1;
    while (from > 0 && IsWordPart(static_cast<uint8_t>(t[from - 1]))) --from;
    while (to < len && IsWordPart(static_cast<uint8_t>(t[to]))) ++to;
    if (indexed_) {
      Remove(Fold(t.data() + from, static_cast<size_t>(ci - from)));
      Remove(Fold(t.data() + ci + 1, static_cast<size_t>(to - ci - 1)));
    }
    t[ci] = '-';
    if (indexed_) ++index_[Fold(t.data() + from, static_cast<size_t>(to - from))];
    misses_.clear();
  }

 private:
  static constexpr int kSearchesBeforeIndex = 32;

  static std::string Fold(const char* bytes, size_t n) {
    std::string f(n, '\0');
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<char>(FoldTable[static_cast<uint8_t>(bytes[i])]);
    return f;
  }

  void Remove(const std::string& run) {
    if (run.empty()) return;
    auto it = index_.find(run);
    if (it != index_.end() && --it->second == 0) index_.erase(it);
  }

  void BuildIndex() {
    for (const Abzac& a : doc_.paragraphs) {
      const int len = TextLength(a);
      const char* t = a.narrowText.data();
      for (int i = 0; i < len;) {
        if (!IsWordPart(static_cast<uint8_t>(t[i]))) {
          ++i;
          continue;
        }
        int j = i + 1;
        while (j < len && IsWordPart(static_cast<uint8_t>(t[j]))) ++j;
        ++index_[Fold(t + i, static_cast<size_t>(j - i))];
        i = j;
      }
    }
    indexed_ = true;
    misses_.clear();
  }

  const Document& doc_;
  int searches_ = 0;
  bool indexed_ = false;
  std::unordered_set<std::string> misses_;
  std::unordered_map<std::string, int> index_;
};

// Looks a form up in FoundWords, then in the document; a form found by search joins FoundWords.
bool FindForm(const std::string& form, DocumentSearch& search) {
  if (FoundWords.Contains(form)) return true;
  if (!search.Has(form)) return false;
  FoundWords.Add(form);
  return true;
}

}  // namespace

void ResolveJoinMarks(Document& doc) {
  UnresolvedJoinCount = 0;
  FoundWords.Clear();
  DocumentSearch search(doc);
  for (Abzac& a : doc.paragraphs) {
    if (a.narrowText.find('^') == std::string::npos) continue;
    std::string& t = a.narrowText;
    const int len = TextLength(a);  // replacing a '^' never changes it
    for (int ci = 1; ci + 1 < len; ++ci) {
      if (t[ci] != '^') continue;
      int start = ci - 1;
      while (start >= 0 && IsWordPart(static_cast<uint8_t>(t[start]))) --start;
      ++start;
      while (start < ci && (t[start] == '-' || t[start] == '\'')) ++start;
      if (start == ci) continue;
      int end = ci + 1;
      while (end < len && IsWordPart(static_cast<uint8_t>(t[end]))) ++end;
      while (end > ci + 1 && (t[end - 1] == '-' || t[end - 1] == '\'')) --end;
      if (end == ci + 1) continue;

      const std::string left = t.substr(static_cast<size_t>(start), static_cast<size_t>(ci - start));
      const std::string right = t.substr(static_cast<size_t>(ci + 1), static_cast<size_t>(end - ci - 1));
      if (FindForm(left + right, search)) {
        t[ci] = '\x1F';
      } else if (FindForm(left + "-" + right, search)) {
        search.RestoreHyphen(t, ci, len);
      } else {
        ++UnresolvedJoinCount;
      }
    }
  }
  FoundWords.Clear();
}

void ConvertToOutputCodePage(Document& doc) {
  const int cp = ConvertOptions.outputCodePage;
  uint8_t table[256];
  bool identity = true;
  for (int b = 0; b < 256; ++b) {
    table[b] = DosToCodePage(static_cast<uint8_t>(b), cp);
    identity = identity && table[b] == b;
  }
  for (Abzac& a : doc.paragraphs) {
    const int len = CountedLength(a);
    std::string& t = a.narrowText;
    const size_t n = static_cast<size_t>(len);
    if (!std::memchr(t.data(), 0x1F, n) && !std::memchr(t.data(), 0, n)) {
      // Nothing to remove: a plain byte-for-byte conversion (none for cp866 itself).
      if (!identity) {
        auto* p = reinterpret_cast<uint8_t*>(t.data());
        for (size_t r = 0; r < n; ++r) p[r] = table[p[r]];
      }
      t.resize(n);
      a.narrowLength = len;
      continue;
    }
    int w = 0;
    for (int r = 0; r < len; ++r) {
      const auto b = static_cast<uint8_t>(t[r]);
      if (b == 0) break;
      if (b == 0x1F) continue;
      t[w++] = static_cast<char>(table[b]);
    }
    t.resize(static_cast<size_t>(w));
    a.narrowLength = w;
  }
}

void ReplaceNbsp(Document& doc) {
  const int cp = ConvertOptions.outputCodePage;
  for (Abzac& a : doc.paragraphs) {
    const int len = CountedLength(a);
    for (int r = 0; r < len && a.narrowText[r] != '\0'; ++r) {
      if (IsNbsp(static_cast<uint8_t>(a.narrowText[r]), cp)) a.narrowText[r] = ' ';
    }
  }
}

}  // namespace muldo
