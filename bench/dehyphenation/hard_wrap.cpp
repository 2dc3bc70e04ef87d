/*
 * Turns paragraphs into hard-wrapped text, runs the converter on such a text in a child process
 * and counts the line ends that came back whole. HardWrap records every word it places and, for
 * each line end inside a paragraph, a seam that refers to a word by index; Score needs that same
 * WrappedText to judge the output of Convert. Strings pass between the functions as UTF-8 and are
 * decoded to UTF-32 wherever characters are counted or classified, so widths and break positions
 * are in characters, not bytes. All code page changes go through one cache of iconv descriptors
 * per thread.
 */
#include "hard_wrap.h"

#include <fcntl.h>
#include <hyphen.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

extern char** environ;

namespace dehyphenation {

namespace {

// The conversion from `from` to `to`, opened once for each thread: opening
// one costs far more than converting a word.
iconv_t Conversion(const char* to, const char* from) {
  // A descriptor carries conversion state, so threads must not share one. A failed opening is
  // cached as well, and the caller has to test for it.
  thread_local std::map<std::pair<std::string, std::string>, iconv_t> opened;
  auto [it, added] = opened.try_emplace({to, from});
  if (added) it->second = iconv_open(to, from);
  return it->second;
}

std::string Iconv(const std::string& in, const char* to, const char* from) {
  iconv_t cd = Conversion(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  // The descriptor is reused, so state left by an earlier string must not leak into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    std::size_t r = iconv(cd, &inPtr, &inLeft, &o, &oLeft);
    out.append(buf, o - buf);
    if (r == static_cast<std::size_t>(-1)) {
      // The output buffer is full, not the input bad: what was written is already appended and
      // inPtr has moved on, so the loop goes round with an empty buffer.
      if (errno == E2BIG) continue;
      // A byte that cannot be converted becomes '?', and the rest goes on.
      out += '?';
      ++inPtr;
      --inLeft;
    }
  }
  return out;
}

// UTF-32 in the machine's byte order, as std::u32string holds it.
const char* const kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// One element per character, which lets the callers use size() as a width and an index as a letter
// position. The byte order is named in kUtf32 because plain "UTF-32" would make iconv put a byte
// order mark in front, and that would count as a character.
std::u32string Decode(const std::string& s) {
  const std::string units = Iconv(s, kUtf32, "UTF-8");
  std::u32string out(units.size() / sizeof(char32_t), U'\0');
  std::memcpy(out.data(), units.data(), out.size() * sizeof(char32_t));
  return out;
}

std::string Encode(const std::u32string& s) {
  return Iconv(std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char32_t)), "UTF-8",
               kUtf32);
}

bool IsCyrillic(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }
bool IsLatin(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetter(char32_t c) { return IsCyrillic(c) || IsLatin(c); }
bool IsDash(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2011 || (c >= 0x2012 && c <= 0x2015); }
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0; }

// Ё (0x401) lies outside the run А..Я and its small form is 0x50 away, not 0x20, so it needs its
// own case.
char32_t Lower(char32_t c) {
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x401) return 0x451;
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  return c;
}

struct BreakPoint {
  std::size_t at;  // characters of the word that stay on the line
  SeamKind kind;
};

// Lists the places where a token may be cut, as offsets from its start. Each run of letters is
// hyphenated by itself, so quotes, digits and commas around it do not reach the patterns. In
// "кто-нибудь" the first run ends at j = 3, and its own hyphen gives a cut at 4: the hyphen stays
// on the upper line.
std::vector<BreakPoint> WordBreaks(const std::u32string& w, const Hyphenator& h) {
  std::vector<BreakPoint> out;
  std::size_t i = 0;
  while (i < w.size()) {
    if (!IsLetter(w[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < w.size() && IsLetter(w[j])) ++j;
    for (std::size_t k : h.Breaks(w.substr(i, j - i))) out.push_back({i + k, SeamKind::Break});
    // Its own hyphen, with two letters or more on both sides.
    if (j + 2 < w.size() && w[j] == '-' && j - i >= 2 && IsLetter(w[j + 1]) && IsLetter(w[j + 2]))
      out.push_back({j + 1, SeamKind::OwnHyphen});
    i = j;
  }
  // HardWrap walks this list from the back and stops at the first cut already passed, which is
  // right only in ascending order.
  std::sort(out.begin(), out.end(), [](const BreakPoint& a, const BreakPoint& b) { return a.at < b.at; });
  return out;
}

std::vector<std::u32string> SplitBlanks(const std::u32string& s) {
  std::vector<std::u32string> out;
  std::u32string cur;
  for (char32_t c : s) {
    if (IsBlank(c)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Comparison key of a word: letters and digits, runs of dashes as one '-',
// the join mark '^'; other punctuation is left out.
std::u32string Key(const std::u32string& w) {
  // Both sides of the comparison go through this, so changes of quotes, commas or dash style do
  // not count as losses: "«кто-то»," gives "кто-то". A dash standing alone still gives "-", while
  // "..." gives an empty key, which Score leaves out.
  std::u32string k;
  for (char32_t c : w) {
    if (IsLetter(c) || (c >= '0' && c <= '9') || (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7)) {
      k += c;
    } else if (IsDash(c)) {
      if (k.empty() || k.back() != '-') k += '-';
    } else if (c == '^') {
      k += c;
    }
  }
  return k;
}

}  // namespace

// ---------------------------------------------------------------- Hyphenator

Hyphenator::Hyphenator(const std::string& patternFile) { dict_ = hnj_hyphen_load(patternFile.c_str()); }

Hyphenator::~Hyphenator() {
  if (dict_) hnj_hyphen_free(dict_);
}

std::vector<std::size_t> Hyphenator::Breaks(const std::u32string& letters) const {
  std::vector<std::size_t> out;
  // With two letters kept on each side, a run shorter than four has no place to break.
  if (!dict_ || letters.size() < 4) return out;
  std::u32string lower;
  for (char32_t c : letters) lower += Lower(c);
  // The patterns are single-byte KOI8-R; Latin words are left whole.
  for (char32_t c : lower)
    if (!IsCyrillic(c)) return out;
  const std::string koi = Iconv(Encode(lower), "KOI8-R", "UTF-8");
  // One byte per letter is what lets an index into the library's result serve as a letter
  // position.
  if (koi.size() != lower.size()) return out;
  // libhyphen asks for a buffer five bytes longer than the word.
  std::vector<char> hyphens(koi.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  if (hnj_hyphen_hyphenate3(dict_, koi.c_str(), static_cast<int>(koi.size()), hyphens.data(), nullptr, &rep,
                            &pos, &cut, 2, 2, 2, 2) == 0) {
    // An odd value at i allows a break after letter i + 1. For a word of five letters i runs from
    // 0 to 3, giving positions 1 to 4, of which 2 and 3 pass the test below.
    for (std::size_t i = 0; i + 1 < koi.size(); ++i)
      if (hyphens[i] & 1) {
        const std::size_t at = i + 1;
        if (at >= 2 && koi.size() - at >= 2) out.push_back(at);
      }
  }
  // The library allocates these arrays and the strings in rep, and leaves it to the caller to free
  // them.
  if (rep) {
    for (std::size_t i = 0; i < koi.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
  return out;
}

// ---------------------------------------------------------------- texts

std::string Utf8ToCp1251(const std::string& utf8) { return Iconv(utf8, "CP1251//TRANSLIT", "UTF-8"); }
std::string Cp1251ToUtf8(const std::string& cp1251) { return Iconv(cp1251, "UTF-8", "CP1251"); }

std::vector<std::string> ReadParagraphs(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    // The round trip makes the expected words hold just what the converter can receive; a
    // character outside the code page would otherwise count as lost in every conversion.
    std::u32string u = Decode(Cp1251ToUtf8(Utf8ToCp1251(line)));
    for (char32_t& c : u)
      if (IsBlank(c)) c = ' ';
    std::size_t b = u.find_first_not_of(U' ');
    if (b == std::u32string::npos) continue;
    std::size_t e = u.find_last_not_of(U' ');
    out.push_back(Encode(u.substr(b, e - b + 1)));
  }
  return out;
}

// Places tokens one by one, keeping `from` as the part of the current token already written. Each
// pass of the inner loop either finishes the token or ends a line and tries again. The last line
// of a paragraph is written without a seam, since nothing has to be joined there.
WrappedText HardWrap(const std::vector<std::string>& paragraphs, int width, Layout layout,
                     const Hyphenator& hyphenator) {
  WrappedText out;
  const std::size_t w = static_cast<std::size_t>(width);
  bool firstParagraph = true;
  for (const std::string& p : paragraphs) {
    if (layout == Layout::BlankLines && !firstParagraph) out.text += '\n';
    firstParagraph = false;
    std::u32string line = layout == Layout::Indented ? U"     " : U"";
    bool lineHasWord = false;
    // Every line end that becomes a seam goes through here. Clearing the line also drops the
    // indent, so only the first line of a paragraph has one.
    auto endLine = [&](SeamKind kind, std::size_t word) {
      out.text += Encode(line);
      out.text += '\n';
      out.seams.push_back({kind, word});
      line.clear();
      lineHasWord = false;
    };
    for (const std::u32string& token : SplitBlanks(Decode(p))) {
      const std::size_t index = out.words.size();
      out.words.push_back(Encode(token));
      const std::vector<BreakPoint> breaks = WordBreaks(token, hyphenator);
      std::size_t from = 0;  // characters of the token already placed
      while (true) {
        // The indent makes the line non-empty without putting a word on it, so lineHasWord, not
        // the line's length, decides whether a blank is needed.
        const std::size_t gap = lineHasWord ? 1 : 0;
        const std::size_t rest = token.size() - from;
        if (line.size() + gap + rest <= w) {
          if (gap) line += U' ';
          line += token.substr(from);
          lineHasWord = true;
          break;
        }
        const BreakPoint* best = nullptr;
        // From the back, the first cut that fits is the one that fills the line best. Cuts at or
        // before `from` are already on earlier lines.
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
          if (it->at <= from) break;
          // An added hyphen takes a column, while a word's own hyphen is already counted in `at`.
          // At width 60, with 55 characters on the line and a blank before the word, a break after
          // three letters costs 4 and just fits: 55 + 1 + 4 = 60.
          const std::size_t cost = it->at - from + (it->kind == SeamKind::Break ? 1 : 0);
          if (line.size() + gap + cost <= w) {
            best = &*it;
            break;
          }
        }
        if (best) {
          if (gap) line += U' ';
          line += token.substr(from, best->at - from);
          if (best->kind == SeamKind::Break) line += U'-';
          from = best->at;
          endLine(best->kind, index);
          continue;
        }
        if (lineHasWord) {
          // The word before the line end is the previous token, hence index - 1: any cut of the
          // current token would have left lineHasWord false. The next pass starts on an empty
          // line, so this branch cannot repeat for the same token.
          endLine(SeamKind::Space, index - 1);
          continue;
        }
        line += token.substr(from);  // longer than a line and nowhere to break
        lineHasWord = true;
        break;
      }
    }
    out.text += Encode(line);
    out.text += '\n';
  }
  return out;
}

std::string ConvertedBody(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  auto isRule = [](const std::string& l) {
    return !l.empty() && l.find_first_not_of('_') == std::string::npos;
  };
  // lines.size() stands for "no rule found yet".
  std::size_t first = lines.size(), last = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isRule(lines[i])) {
      if (first == lines.size()) first = i;
      last = i;
    }
  std::string body;
  // A single rule encloses nothing, so it is treated like none and the whole output is returned.
  if (first == lines.size() || first == last) return output;
  for (std::size_t i = first + 1; i < last; ++i) body += lines[i] + '\n';
  return body;
}

// ---------------------------------------------------------------- conversion

bool Convert(const std::string& muldo, const std::string& path, bool withEngine,
             const std::vector<std::string>& extraOptions, std::string& convertedUtf8) {
  std::vector<std::string> args = {muldo, "-ZN", "-iW", "-oW", "-wC"};
  for (const auto& o : extraOptions) args.push_back(o);
  args.push_back(path);
  // These pointers lead into the strings of `args`, so `args` must not grow or change from here
  // until the spawn; the same holds for `env` and `envp`.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  // An inherited setting is dropped in both modes, so the caller's shell cannot affect the run
  // with the engine or leave two entries in the run without it. 19 is the length of the name with
  // its "=".
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MULDO_SPELL_ENGINE=", 19) != 0) env.push_back(*e);
  if (!withEngine) env.push_back("MULDO_SPELL_ENGINE=");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string outPath = path + ".out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to a file instead of a pipe, so the child cannot block on a full pipe while
  // waitpid waits for it.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  const int rc = posix_spawn(&pid, muldo.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // Only a death by signal or a failed wait counts as failure here; the exit code is not looked
  // at. convertedUtf8 is left untouched whenever false is returned.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return false;
  std::ifstream in(outPath, std::ios::binary);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(outPath.c_str());
  convertedUtf8 = ConvertedBody(Cp1251ToUtf8(output));
  return true;
}

// ---------------------------------------------------------------- score

void SeamScore::Add(const SeamScore& o) {
  for (int i = 0; i < 3; ++i) {
    seams[i] += o.seams[i];
    restored[i] += o.restored[i];
  }
}

SeamScore Score(const WrappedText& wrapped, const std::string& convertedUtf8, std::vector<Miss>* misses) {
  // Keys of the original words; words without letters, digits or dashes are
  // not compared and count as restored.
  std::vector<std::u32string> a;
  // Index of each word's key in `a`, or -1 for a word without one. Seams refer to wrapped.words,
  // so this is the way from a seam to the alignment.
  std::vector<long> keyOf(wrapped.words.size(), -1);
  for (std::size_t i = 0; i < wrapped.words.size(); ++i) {
    std::u32string k = Key(Decode(wrapped.words[i]));
    if (k.empty()) continue;
    keyOf[i] = static_cast<long>(a.size());
    a.push_back(k);
  }
  std::vector<std::u32string> b;
  for (const std::u32string& t : SplitBlanks(Decode(convertedUtf8))) {
    std::u32string k = Key(t);
    if (!k.empty()) b.push_back(k);
  }

  // Greedy alignment that resynchronises on three words in a row.
  std::vector<char> matched(a.size(), 0);
  std::vector<long> partner(a.size(), -1);
  const std::size_t kLook = 12, kRun = 3;
  // True when three words in a row agree from i and j, or when they agree up to a point where both
  // texts end together. Without the second case a difference near the end could never be bridged.
  auto runMatches = [&](std::size_t i, std::size_t j) {
    for (std::size_t r = 0; r < kRun; ++r) {
      if (i + r >= a.size() || j + r >= b.size()) return i + r >= a.size() && j + r >= b.size();
      if (a[i + r] != b[j + r]) return false;
    }
    return true;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      matched[i] = 1;
      partner[i] = static_cast<long>(j);
      ++i;
      ++j;
      continue;
    }
    bool found = false;
    // Tries the smallest total of skipped words first, up to 12 on either side. If "перенос" came
    // back as "пере нос", then da = 1 and db = 2 line up the words after it, found at d = 3.
    for (std::size_t d = 1; d <= 2 * kLook && !found; ++d) {
      for (std::size_t da = 0; da <= d && !found; ++da) {
        const std::size_t db = d - da;
        if (da > kLook || db > kLook) continue;
        if (runMatches(i + da, j + db)) {
          // Skipped words stay unmatched but remember where the difference began in the output, so
          // that a miss can show what stood there.
          for (std::size_t x = i; x < i + da; ++x) partner[x] = static_cast<long>(j);
          i += da;
          j += db;
          found = true;
        }
      }
    }
    if (!found) {
      // No common run within reach: one word is given up on each side, and the search starts again
      // from the next pair.
      partner[i] = static_cast<long>(j);
      ++i;
      ++j;
    }
  }

  auto restoredWord = [&](std::size_t w) { return keyOf[w] < 0 || matched[keyOf[w]]; };
  SeamScore s;
  for (const Seam& seam : wrapped.seams) {
    const int kind = static_cast<int>(seam.kind);
    // A broken word counts only if it came back whole, so a word cut at two line ends gains or
    // loses both seams together. A seam at a space also needs the word after it, since gluing or
    // splitting may harm either one.
    bool ok = restoredWord(seam.word);
    if (seam.kind == SeamKind::Space && seam.word + 1 < wrapped.words.size())
      ok = ok && restoredWord(seam.word + 1);
    ++s.seams[kind];
    if (ok) {
      ++s.restored[kind];
    } else if (misses) {
      Miss m{seam.kind, wrapped.words[seam.word], ""};
      if (seam.kind == SeamKind::Space && seam.word + 1 < wrapped.words.size())
        m.expected += " " + wrapped.words[seam.word + 1];
      long k = keyOf[seam.word];
      if (k >= 0 && partner[k] >= 0) {
        // Two words are shown because a word left split takes up two in the output: "пере нос" for
        // "перенос". If the output ended before this word, partner is still -1 and `found` stays
        // empty.
        for (long x = partner[k]; x < partner[k] + 2 && x < static_cast<long>(b.size()); ++x)
          m.found += (m.found.empty() ? "" : " ") + Encode(b[x]);
      }
      misses->push_back(m);
    }
  }
  return s;
}

}  // namespace dehyphenation
