// Console output in the terminal's character set.
#include "console.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "input/codepage.h"

namespace muldo {

namespace {

int consoleCodeSet = kConsoleUtf8;

std::string NormaliseName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for a broken sequence.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size()) {
      ++i;
      return 0xFFFD;
    }
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

}  // namespace

void ConsoleInit() {
  std::setlocale(LC_CTYPE, "");
  consoleCodeSet = ConsoleCodeSetFromName(nl_langinfo(CODESET));
}

int ConsoleCodeSet() { return consoleCodeSet; }
void SetConsoleCodeSet(int codeSet) { consoleCodeSet = codeSet; }

int ConsoleCodeSetFromName(std::string_view codeset) {
  const std::string n = NormaliseName(codeset);
  if (n == "CP1251" || n == "WINDOWS1251" || n == "MSCYRL") return 1;
  if (n == "CP866" || n == "IBM866" || n == "866") return 2;
  if (n == "KOI8R" || n == "KOI8U" || n == "KOI8") return 3;
  if (n == "MACCYRILLIC" || n == "CP10007" || n == "XMACCYRILLIC") return 4;
  if (n == "ISO88595" || n == "ISO885951988" || n == "CYRILLIC") return 5;
  return kConsoleUtf8;
}

std::string ConsoleEncode(std::string_view utf8, int codeSet) {
  if (codeSet == kConsoleUtf8) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp > 0xFFFF || cp == 0xFFFD) {
      out += '?';
      continue;
    }
    for (const char* d = UnicodeToDos(static_cast<char16_t>(cp)); *d; ++d)
      out += static_cast<char>(DosToCodePage(static_cast<uint8_t>(*d), codeSet));
  }
  return out;
}

std::string ConsolePathText(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

void ConsoleWrite(std::string_view utf8) {
  const std::string bytes = ConsoleEncode(utf8, consoleCodeSet);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void ConsoleWriteRaw(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void ConsoleFlush() { std::fflush(stdout); }

PreparedText PrepareConsoleText(std::string_view utf8) {
  PreparedText t;
  const std::string bytes = ConsoleEncode(utf8, consoleCodeSet);
  t.length = static_cast<int>(bytes.size() < sizeof t.bytes ? bytes.size() : sizeof t.bytes);
  std::memcpy(t.bytes, bytes.data(), t.length);
  return t;
}

void ConsoleWritePrepared(const PreparedText& text) {
  int done = 0;
  while (done < text.length) {
    const ssize_t n = ::write(STDOUT_FILENO, text.bytes + done, text.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<int>(n);
  }
}

}  // namespace muldo
