// TTextProcessor: block cutting, block file names and loading a book
// through the converter.
#include "core/text_processor.h"

#include "core/cp1251.h"
#include "core/fb2.h"
#include "core/whole_file.h"
#include "platform/process.h"
#include "platform/program_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace tovik {

TTextProcessor* TextProcessor = nullptr;

TTextProcessor::TTextProcessor() : BlockSeparator("\r\n ") {}

int32_t TTextProcessor::CharsPerMinute() const {
  const int32_t sum = SpeedRead + SpeedDial + SpeedNote + 45;
  const double perMinute = std::round(sum / 3.0 / 7.0);
  return static_cast<int32_t>(perMinute) * 350;
}

int32_t TTextProcessor::PosFrom(const std::string& sub, const std::string& text, int32_t after) {
  // 1-based; the first match that begins after position `after`.
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t p = after;
  if (p < 0) p = 0;
  while (p < length) {
    ++p;
    if (text.compare(static_cast<size_t>(p - 1), sub.size(), sub) == 0) return static_cast<int32_t>(p);
  }
  return 0;
}

void TTextProcessor::SplitIntoBlocks(bool sayBlocks, bool endOfText, const std::string& blockNText,
                                     const std::string& endOfTextText) {
  // 32-bit product as the block size; a wrapped value (absurd settings)
  // is held at zero rather than cutting backwards.
  int64_t size = static_cast<int64_t>(CharsPerMinute()) * BlockLength;
  if (size < 0) size = 0;
  if (size > INT32_MAX) size = INT32_MAX;

  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += "\r\n";
  }

  Blocks.clear();
  int64_t start = 1;
  int32_t count = 0;
  const int64_t length = static_cast<int64_t>(text.size());
  int32_t b;
  do {
    const int64_t from = start + size;
    b = from > INT32_MAX ? 0 : PosFrom(BlockSeparator, text, static_cast<int32_t>(from));
    std::string block;
    if (b > 0)
      block = text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(b - start));
    else if (start <= length)
      block = text.substr(static_cast<size_t>(start - 1));
    ++count;
    if (sayBlocks) block = blockNText + " " + std::to_string(count) + ".\r\n\r\n" + block;
    Blocks.push_back(std::move(block));
    start = static_cast<int64_t>(b) + static_cast<int64_t>(BlockSeparator.size());
  } while (b > 0);

  if (BlockNumber > static_cast<int32_t>(Blocks.size()) || BlockNumber < 1) BlockNumber = 1;

  if (endOfText) Blocks.push_back(endOfTextText);
}

std::string TTextProcessor::GetBlock(int32_t n) const {
  if (n >= 1 && n <= static_cast<int32_t>(Blocks.size())) return Blocks[static_cast<size_t>(n - 1)];
  return std::string();
}

std::string TTextProcessor::BlockFileName() const {
  std::string name = TextFileName;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);

  char number[16];
  std::snprintf(number, sizeof number, "%4.0d", static_cast<int>(BlockNumber));
  std::string digits(number);
  for (char& c : digits)
    if (c == ' ') c = '0';

  return DestinationFolder + "/" + name + ".Tovik/" + digits;
}

// ---- loading ---------------------------------------------------------------

namespace {

// Extension of the file-name part, ASCII letters upper-cased (".HTML").
std::string UpperExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// Lines at CR LF, LF or CR; a final line end opens no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  const size_t n = text.size();
  while (begin < n) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
    if (text[end] == '\r' && begin < n && text[begin] == '\n') ++begin;
  }
  return lines;
}

// Deletes the temporary FictionBook text when it goes out of scope.
class TemporaryText {
 public:
  explicit TemporaryText(std::string path) : path_(std::move(path)) {}
  ~TemporaryText() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TemporaryText(const TemporaryText&) = delete;
  TemporaryText& operator=(const TemporaryText&) = delete;

 private:
  std::string path_;
};

// Whether the converter takes the path as the one file it names. It reads
// every file argument as a mask: "*", "?" and "[" are wildcards anywhere in
// it, the names "t", "d" and "h" stand for groups of files, and names that
// begin with "~" or have "$" as their second character are passed over.
bool ConverterTakesLiterally(const std::string& path) {
  if (path.find_first_of("*?[") != std::string::npos) return false;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() == 1 && std::string("tdhTDH").find(name[0]) != std::string::npos) return false;
  if (!name.empty() && name[0] == '~') return false;
  if (name.size() >= 2 && name[1] == '$') return false;
  return true;
}

// A link with a plain name, in a private temporary folder, to a book whose
// own path the converter would not take literally. Removed with the object.
class LiteralLink {
 public:
  explicit LiteralLink(const std::string& target) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovik-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;

    std::string absolute = target;
    if (absolute.empty() || absolute[0] != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + absolute;
    }
    // Keep a plain extension: the converter's report names the file.
    std::string ext;
    const size_t slash = target.rfind('/');
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      ext = target.substr(dot);
      for (size_t i = 1; i < ext.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(ext[i]))) {
          ext.clear();
          break;
        }
    }
    const std::string link = folder_ + "/book" + ext;
    if (::symlink(absolute.c_str(), link.c_str()) == 0) link_ = link;
  }
  ~LiteralLink() {
    if (!link_.empty()) ::unlink(link_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  LiteralLink(const LiteralLink&) = delete;
  LiteralLink& operator=(const LiteralLink&) = delete;
  // The path to hand on; empty when the link could not be made.
  const std::string& Path() const { return link_; }

 private:
  std::string folder_;
  std::string link_;
};

}  // namespace

std::vector<std::string> TTextProcessor::ConverterArguments(const std::string& bookPath,
                                                            const std::string& sourcePath, bool ownText) {
  const std::string ext = UpperExtension(bookPath);
  std::string options = "-oWr55";
  if (ownText)
    options += "vTiW";
  else if (ext == ".HTM" || ext == ".HTML" || ext == ".SHTML" || ext == ".PHP" || ext == ".ASP")
    options += "vH";
  options += "wCzbzgzi";
  // A relative path that begins with "-" would read as options.
  std::string source = sourcePath;
  if (!source.empty() && source[0] == '-') source = "./" + source;
  return {"muldo", options, source};
}

bool TTextProcessor::LoadText(const std::string& path, TProgramStop* stop) {
  Lines.clear();
  const std::string previousFileName = TextFileName;
  std::string source = path;
  bool ownText = false;
  std::unique_ptr<TemporaryText> temporary;

  if (UpperExtension(path) == ".FB2") {
    const std::string folder = ProgramFolder();
    const std::string textPath = folder + "Fb2_2_txt.txt";
    std::u16string result;
    std::string text;
    if (TransformFictionBook(path, folder + "FB2_2_txt.xml", result)) {
      // The text Tovik makes itself: plain text in code page 1251, which
      // the converter is told, whatever the text holds.
      Lines = SplitLines(Utf16ToCp1251Folded(result));
      for (const std::string& line : Lines) text += line + "\r\n";
      ownText = true;
      TextFileName = path;
      TextLength = static_cast<int32_t>(std::min<size_t>(result.size(), INT32_MAX));
    } else {
      // The book goes on as it is, for the converter to read by its
      // content; only its pictures (binary elements) are never read aloud.
      TextFileName.clear();
      FictionBookWithoutPictures(path, text);
    }
    if (ownText || !text.empty()) {
      temporary = std::make_unique<TemporaryText>(textPath);
      std::ofstream out(textPath, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      if (!out) {
        const int error = errno;
        throw ETextLoadError("Не удаётся записать файл " + textPath + ": " + SystemErrorText(error) + ".");
      }
      source = textPath;
    }
  }

  std::unique_ptr<LiteralLink> link;
  if (!ConverterTakesLiterally(source)) {
    link = std::make_unique<LiteralLink>(source);
    if (!link->Path().empty()) source = link->Path();
  }

  std::string output;
  const bool started =
      RunAndCapture(ConverterArguments(path, source, ownText), std::string(), output, std::string(), stop);
  link.reset();
  temporary.reset();

  if (stop != nullptr && stop->Ended()) {
    // Given up (the window is closing): the book open before stays the
    // program's book.
    TextFileName = previousFileName;
    return false;
  }
  if (!started) {
    TextFileName.clear();
    return false;
  }

  Lines = SplitLines(output);
  TextFileName = path;
  TextLength = static_cast<int32_t>(std::min<size_t>(output.size(), INT32_MAX));

  for (int deleted = 0; deleted < 9; ++deleted) {
    if (Lines.size() < 2) {
      TextFileName.clear();
      return false;
    }
    Lines.erase(Lines.begin() + 1);
  }
  return true;
}

}  // namespace tovik
