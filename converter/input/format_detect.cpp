// Input format detection: RTF and word-processor signatures (ZIP packages of
// Word 2007 and later among them), Word XML documents, HTML tag words, plain
// text for everything else.
#include "input/format_detect.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muldo {

namespace {

struct Signature {
  unsigned char bytes[8];
  int length;
  DocKind kind;
};

const Signature kDocSignatures[] = {
    {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, 8, DOC_COMPOUND},
    {{0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB}, 6, DOC_WORD_FOR_DOS},
    {{0x32, 0xBE, 0x00, 0x00, 0x00, 0xAB}, 6, DOC_WORD_FOR_DOS},
    {{0x9B, 0xA5, 0x21, 0x00}, 4, DOC_WORD_FOR_WINDOWS_2},
    {{0xDB, 0xA5, 0x2D, 0x00}, 4, DOC_WORD_FOR_WINDOWS_2},
    {{0xFF, 0x57, 0x50, 0x43}, 4, DOC_WORDPERFECT},
    {{0xFE, 0x37, 0x00, 0x1C, 0x00, 0x00}, 6, DOC_WORD_FOR_MAC_5},
    {{0xFE, 0x37, 0x00, 0x23, 0x00, 0x00}, 6, DOC_WORD_FOR_MAC_5},
    // A ZIP package: a Word 2007 or later document (or another office
    // package), which the office way reads; never text.
    {{0x50, 0x4B, 0x03, 0x04}, 4, DOC_ZIP_PACKAGE},
};

const char* const kHtmlTagWords[] = {"html", "?xml", "!doctype", "pre", "head", "title", "body"};

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Reads up to size bytes; a short read is retried until the end of the file.
int ReadStart(int fd, unsigned char* buffer, int size) {
  int got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  return got;
}

}  // namespace

bool IsWordXmlDocument(const unsigned char* bytes, int count) {
  if (count > kDetectBytes) count = kDetectBytes;
  if (count <= 0) return false;
  std::string_view start(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  while (!start.empty() && (start[0] == ' ' || start[0] == '\t' || start[0] == '\r' || start[0] == '\n'))
    start.remove_prefix(1);
  if (start.substr(0, 5) != "<?xml") return false;
  if (start.find("http://schemas.microsoft.com/office/word/2003/wordml") != std::string_view::npos)
    return true;
  // <?mso-application progid="Word.Document"?>
  const size_t pi = start.find("<?mso-application");
  if (pi == std::string_view::npos) return false;
  const std::string_view rest = start.substr(pi, start.find("?>", pi) - pi);
  return rest.find("progid=\"Word.Document\"") != std::string_view::npos;
}

DocKind DocSignatureKind(const unsigned char* bytes, int count) {
  for (const Signature& s : kDocSignatures)
    if (count >= s.length && std::memcmp(bytes, s.bytes, s.length) == 0) return s.kind;
  return DOC_NO_SIGNATURE;
}

int DetectFormatOfBytes(const unsigned char* bytes, int count) {
  if (count > kDetectBytes) count = kDetectBytes;
  if (count < 11) return FORMAT_UNREADABLE;
  if (std::memcmp(bytes, "{\\rtf", 5) == 0) return FORMAT_RTF;
  if (DocSignatureKind(bytes, count) != DOC_NO_SIGNATURE) return FORMAT_DOC;
  // A Word XML document goes the DOC way (the office reads it), not as HTML
  // for its XML declaration.
  if (IsWordXmlDocument(bytes, count)) return FORMAT_DOC;
  // Text in UTF-16 with a byte-order mark: the tag words are looked for in its
  // ASCII letters, one byte a unit.
  unsigned char narrow[kDetectBytes];
  if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
    const int low = bytes[0] == 0xFF ? 0 : 1;
    int n = 0;
    for (int p = 2; p + 1 < count; p += 2) {
      const unsigned char lo = bytes[p + low], hi = bytes[p + 1 - low];
      narrow[n++] = hi == 0 && lo < 0x80 ? lo : 0x80;
    }
    bytes = narrow;
    count = n + 1;  // the search below leaves out the last byte, as for byte input
  }
  // The last byte read is not looked at, so a word cut off at the end is not seen.
  const int end = count - 1;
  for (int p = 0; p < end; ++p) {
    if (bytes[p] != '<') continue;
    for (const char* word : kHtmlTagWords) {
      const int len = static_cast<int>(std::strlen(word));
      if (p + 1 + len > end) continue;
      int k = 0;
      while (k < len && Lower(bytes[p + 1 + k]) == static_cast<unsigned char>(word[k])) ++k;
      if (k == len) return FORMAT_HTM;
    }
  }
  return FORMAT_TXT;
}

int DetectFormat(const std::string& path) {
  // Non-blocking open, so that a pipe put in the file's place cannot stall the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FORMAT_UNREADABLE;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FORMAT_UNREADABLE;
  }
  unsigned char buffer[kDetectBytes];
  const int count = ReadStart(fd, buffer, kDetectBytes);
  ::close(fd);
  return DetectFormatOfBytes(buffer, count);
}

}  // namespace muldo
