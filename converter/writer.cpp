// The writer of the converted text.
#include "writer.h"

#include <algorithm>
#include <cstdio>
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

void PutBlanks(OutputStream& out, int count) {
  for (int i = 0; i < count; ++i) std::fputc(' ', out.file);
}

// The lines of one paragraph, each but the last followed by a line end; a
// NUL byte ends the text.
void PutLines(OutputStream& out, const std::string& text) {
  std::string_view rest(text.data(), std::min(text.size(), text.find('\0')));
  for (;;) {
    const size_t nl = rest.find('\n');
    Put(out, rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    WriteEol(out, 1);
    rest.remove_prefix(nl + 1);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void WriteEol(OutputStream& out, long long count) {
  static const std::string_view kEnds[] = {"\r", "\n", "\r\n"};
  const int mode = ConvertOptions.eolMode;
  const std::string_view eol = out.console ? "\n" : kEnds[(mode >= 0 && mode <= 2) ? mode : 2];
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

void WriteParagraphs(OutputStream& out, Document& doc) {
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
        WriteEol(out, 2);
        PutBlanks(out, o.paraIndent);
        Put(out, kFootnoteRule);
      }
      if (FirstFootnote != 0 && isFootnote && p.footnoteRefs != 0) WriteEol(out, 1);
      if (written) WriteEol(out, std::min(static_cast<long long>(o.maxEmptyLines) + 1, owed));
      owed = 0;
      PutLines(out, p.narrowText);
      if (FirstFootnote != 0 && !isFootnote && p.footnoteRefs != 0) {
        WriteEol(out, 1);
        PutBlanks(out, o.paraIndent);
        Put(out, kFootnoteRule);
        WriteEol(out, 1);
        for (; p.footnoteRefs > 0; --p.footnoteRefs) {
          if (FirstFootnote <= 0 || static_cast<size_t>(FirstFootnote) >= n) continue;
          size_t j = static_cast<size_t>(FirstFootnote);
          do {
            if (!paras[j].narrowText.empty()) {
              PutLines(out, paras[j].narrowText);
              WriteEol(out, 1);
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
