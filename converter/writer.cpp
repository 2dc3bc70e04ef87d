// The writer of the converted text.
#include "writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "file_args.h"
#include "options.h"
#include "paragraph.h"
#include "run_state.h"

namespace muldo {

namespace {

constexpr std::string_view kFootnoteRule = "______________";  // 14 "_"

void Put(OutputStream& out, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out.file);
}

// The line end of the stream: a line feed on the console, else by eolMode.
std::string_view EolOf(const OutputStream& out) {
  static const std::string_view kEnds[] = {"\r", "\n", "\r\n"};
  const int mode = ConvertOptions.eolMode;
  return out.console ? "\n" : kEnds[(mode >= 0 && mode <= 2) ? mode : 2];
}

// The paragraph writer gathers its bytes here and hands them to the stream in
// large pieces; Flush must be called before anything else writes to it.
class BufferedOutput {
 public:
  explicit BufferedOutput(OutputStream& out) : out_(out), eol_(EolOf(out)) { buffer_.reserve(kChunk + 4096); }
  ~BufferedOutput() { Flush(); }

  void Put(std::string_view bytes) {
    buffer_.append(bytes.data(), bytes.size());
    if (buffer_.size() >= kChunk) Flush();
  }
  void Blanks(int count) {
    if (count > 0) buffer_.append(static_cast<size_t>(count), ' ');
  }
  void Eol(long long count) {
    for (long long i = 0; i < count; ++i) Put(eol_);
  }
  // The lines of one paragraph, each but the last followed by a line end; a
  // NUL byte ends the text.
  void Lines(const std::string& text) {
    const char* p = text.data();
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', text.size()));
    const char* end = nul ? nul : p + text.size();
    if (eol_ == "\n") {
      Put(std::string_view(p, static_cast<size_t>(end - p)));
      return;
    }
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      buffer_.append(p, static_cast<size_t>((nl ? nl : end) - p));
      if (!nl) break;
      buffer_.append(eol_.data(), eol_.size());
      p = nl + 1;
    }
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush() {
    ::muldo::Put(out_, buffer_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kChunk = 1 << 18;
  OutputStream& out_;
  const std::string_view eol_;
  std::string buffer_;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The separator before footnotes stands at the paragraph indent, and never
// further right than the margin.
int FootnoteRuleIndent(const ConvertOptionsRecord& o) { return std::min(o.paraIndent, o.rightMargin); }

}  // namespace

void WriteEol(OutputStream& out, long long count) {
  const std::string_view eol = EolOf(out);
  for (long long i = 0; i < count; ++i) Put(out, eol);
}

std::string OutputPathFor(const std::string& inputPath) {
  const size_t slash = inputPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = inputPath.rfind('.');
  // A dot that opens the name (a hidden file) starts no extension.
  if (dot == std::string::npos || dot <= nameStart) return inputPath + ".txt";
  return inputPath.substr(0, dot) + ".txt";
}

bool ApplyBackupRule(const std::string& inputPath, const std::string& outputPath) {
  BakPath.clear();
  if (!ConvertOptions.outputToFile || ConvertOptions.deleteBak) return true;
  // The output replaces the input only when both names lead to one file.
  if (outputPath != inputPath && !SameFile(inputPath, outputPath)) return true;
  BakPath = inputPath + ".bak";
  std::remove(BakPath.c_str());
  return std::rename(inputPath.c_str(), BakPath.c_str()) == 0;
}

void WriteParagraphs(OutputStream& stream, Document& doc) {
  BufferedOutput out(stream);
  const ConvertOptionsRecord& o = ConvertOptions;
  std::vector<Abzac>& paras = doc.paragraphs;
  const size_t n = paras.size();
  long long owed = 0;
  bool written = false;
  for (size_t i = 0; i < n; ++i) {
    Abzac& p = paras[i];
    const bool isFootnote = (p.abzacFlags & ABZ_FOOTNOTE) != 0;
    if (!p.narrowText.empty() && (o.footnotesAtEnd || !isFootnote)) {
      if (FirstFootnote != 0 && i == static_cast<size_t>(FirstFootnote)) {
        out.Eol(2);
        out.Blanks(FootnoteRuleIndent(o));
        out.Put(kFootnoteRule);
      }
      if (FirstFootnote != 0 && isFootnote && p.footnoteRefs != 0) out.Eol(1);
      if (written) out.Eol(std::min(static_cast<long long>(o.maxEmptyLines) + 1, owed));
      owed = 0;
      out.Lines(p.narrowText);
      if (FirstFootnote != 0 && !isFootnote && p.footnoteRefs != 0) {
        out.Eol(1);
        out.Blanks(FootnoteRuleIndent(o));
        out.Put(kFootnoteRule);
        out.Eol(1);
        for (; p.footnoteRefs > 0; --p.footnoteRefs) {
          if (FirstFootnote <= 0 || static_cast<size_t>(FirstFootnote) >= n) continue;
          size_t j = static_cast<size_t>(FirstFootnote);
          do {
            if (!paras[j].narrowText.empty()) {
              out.Lines(paras[j].narrowText);
              out.Eol(1);
            }
            ++j;
          } while (j < n && paras[j].footnoteRefs == 0);
          FirstFootnote = static_cast<int>(j);
        }
      }
      written = true;
    }
    if (i + 1 < n) owed += paras[i + 1].emptyBefore + 1LL;
  }
}

}  // namespace muldo
