// Console output in the terminal's character set.
#include "console.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include "input/codepage.h"

namespace muldo {

namespace {

// Turns UTF-8 console texts into the terminal's character set and sends them to standard output,
// stopping at the first failure. Text passes through the encoder into stdio's buffer, while
// prepared texts and the failure report go straight to a descriptor. Two variables hold the shared
// state: the chosen character set, UTF-8 until set otherwise, and the first output error, which is
// never cleared here. The character set has to be chosen before a text is encoded or prepared,
// since encoded bytes are not converted again.
int consoleCodeSet = kConsoleUtf8;
int consoleError = 0;

// Writes all of bytes to the descriptor, as far as it takes them.
void WriteAll(int fd, const char* bytes, size_t size) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped. An
  // interrupted call is repeated; any other error, or a count of zero, ends the loop without
  // telling the caller.
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// Writes to standard output unless it has failed before.
void Write(std::string_view bytes) {
  if (consoleError != 0 || bytes.empty()) return;
  // Cleared so that an errno left by an earlier call is not reported as the cause; a short write
  // that sets none counts as EIO.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    ConsoleOutputFailed(errno != 0 ? errno : EIO);
}

// Drops separators and raises ASCII letters without using the locale, so "koi8-r" and "KOI8_R"
// both become "KOI8R".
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
  // The lead byte gives the sequence length and the top bits, and each following byte adds six: D0
  // 9F gives 0x10, then 0x10 << 6 | 0x1F = 0x41F. A broken sequence advances i by one byte only,
  // so decoding resumes at the very next byte and the caller's loop always moves on.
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

void GuardStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free number, and the loop goes upwards, so null is normally fd
    // itself and must then stay open.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void ConsoleInit() {
  // nl_langinfo answers for the current locale, so the environment's locale has to be set first.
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
    // Checked before the cast to char16_t, which would cut a larger code point down to an
    // unrelated character.
    if (cp > 0xFFFF || cp == 0xFFFD) {
      out += '?';
      continue;
    }
    // One character can give several bytes or none. They are used up here before the next
    // UnicodeToDos call overwrites its static buffer.
    for (const char* d = UnicodeToDos(static_cast<char16_t>(cp)); *d; ++d)
      out += static_cast<char>(DosToCodePage(static_cast<uint8_t>(*d), codeSet));
  }
  return out;
}

std::string ConsolePathText(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    // Unsigned, because bytes of non-ASCII letters could otherwise be negative and pass for
    // control characters.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

void ConsoleWrite(std::string_view utf8) { Write(ConsoleEncode(utf8, consoleCodeSet)); }

void ConsoleWriteRaw(std::string_view bytes) { Write(bytes); }

void ConsoleFlush() {
  if (consoleError != 0) return;
  errno = 0;
  // Buffered bytes may fail only here, after the fwrite that took them succeeded.
  if (std::fflush(stdout) != 0) ConsoleOutputFailed(errno != 0 ? errno : EIO);
}

void ConsoleOutputFailed(int error) {
  if (consoleError != 0) return;
  // Set before the report and never to zero, because a nonzero value is what stops later writes
  // and repeated reports.
  consoleError = error != 0 ? error : EIO;
  const std::string message = ConsoleEncode(
      "\n     ОШИБКА: Не записан вывод на консоль (" + FailureReason(consoleError) + ") !\n", consoleCodeSet);
  WriteAll(STDERR_FILENO, message.data(), message.size());
}

int ConsoleError() { return consoleError; }

std::string FailureReason(int error) {
  switch (error) {
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена квота диска";
    case EFBIG: return "файл больше допустимого размера";
    case EACCES:
    case EPERM: return "нет прав на запись";
    case EROFS: return "диск только для чтения";
    case EISDIR: return "под этим именем стоит папка";
    case ENOENT:
    case ENOTDIR: return "нет такой папки";
    case ENAMETOOLONG: return "слишком длинное имя";
    case ELOOP: return "слишком много символьных ссылок";
    case EMLINK: return "слишком много ссылок";
    case ETXTBSY: return "файл занят";
    case ENOMEM: return "нет свободной памяти";
    case ENOEXEC: return "не исполняемый файл";
    case EPIPE: return "канал закрыт";
    case EBADF: return "вывод закрыт";
    case EIO: return "ошибка ввода-вывода";
    default: return "системная ошибка " + std::to_string(error);
  }
}

PreparedText PrepareConsoleText(std::string_view utf8) {
  PreparedText t;
  const std::string bytes = ConsoleEncode(utf8, consoleCodeSet);
  // Text beyond the size of the array is cut off, and no NUL is added, so length alone marks the
  // end.
  t.length = static_cast<int>(bytes.size() < sizeof t.bytes ? bytes.size() : sizeof t.bytes);
  std::memcpy(t.bytes, bytes.data(), t.length);
  return t;
}

void ConsoleWritePrepared(const PreparedText& text) {
  // Bypasses stdio's buffer, so it can appear ahead of text written earlier but not yet flushed.
  WriteAll(STDOUT_FILENO, text.bytes, static_cast<size_t>(text.length));
}

}  // namespace muldo
