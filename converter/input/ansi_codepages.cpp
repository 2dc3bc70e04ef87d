// The Windows code pages of RTF and Word text, over the tables of
// ansi_codepages.inc, and the pages without a table through iconv.
#include "input/ansi_codepages.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "input/codepage.h"

namespace muldo {

namespace {

struct AnsiRow {
  int codePage;
  char16_t units[128];
};

#include "input/ansi_codepages.inc"

constexpr char16_t kNoCharacter = 0xFFFD;

// Windows code pages whose iconv name is not "CP" and the number.
struct IconvName {
  int codePage;
  const char* name;
};
constexpr IconvName kIconvNames[] = {
    {10000, "MACINTOSH"},   {10029, "MAC-CENTRALEUROPE"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {20932, "EUC-JP"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {51949, "EUC-KR"},      {54936, "GB18030"},
    {65001, "UTF-8"},
};

// What iconv_open gives for a page it does not decode.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// The iconv descriptors of the pages asked for so far, from the page to
// UTF-32LE, kNoConverter for a page that iconv does not decode. Opened on
// the first question and kept for the run.
class IconvConverters {
 public:
  ~IconvConverters() {
    for (const auto& entry : converters_) {
      if (entry.second != kNoConverter) iconv_close(entry.second);
    }
  }
  iconv_t Of(int codePage) {
    // Code page numbers are 16-bit; the pages of 16- and 32-bit units are
    // no 8-bit text. So at most 65535 pages are ever asked for.
    if (codePage <= 0 || codePage > 65535 || codePage == 1200 || codePage == 1201 || codePage == 12000 ||
        codePage == 12001) {
      return kNoConverter;
    }
    const auto found = converters_.find(codePage);
    if (found != converters_.end()) return found->second;
    char name[16];
    std::snprintf(name, sizeof name, "CP%03d", codePage);
    for (const IconvName& n : kIconvNames) {
      if (n.codePage == codePage) std::snprintf(name, sizeof name, "%s", n.name);
    }
    const iconv_t cd = iconv_open("UTF-32LE", name);
    converters_.emplace(codePage, cd);
    return cd;
  }

 private:
  std::unordered_map<int, iconv_t> converters_;
};

IconvConverters& Converters() {
  static IconvConverters converters;
  return converters;
}

// One UTF-32LE character as the reader keeps it.
char16_t UnitOf(const unsigned char* bytes) {
  const uint32_t c = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return c > 0xFFFF ? kNoCharacter : static_cast<char16_t>(c);
}

}  // namespace

const char16_t* AnsiCodePageRow(int codePage) {
  if (codePage == 1251) return ByteToUnicode[WIN];
  for (const AnsiRow& row : kAnsiRows) {
    if (row.codePage == codePage) return row.units;
  }
  return nullptr;
}

int CharsetCodePage(int charset) {
  switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

bool IsIconvCodePage(int codePage) { return Converters().Of(codePage) != kNoConverter; }

bool CodePageDecoder::Start(int codePage) {
  pendingCount_ = 0;
  const iconv_t cd = Converters().Of(codePage);
  if (cd == kNoConverter) {
    codePage_ = 0;
    converter_ = nullptr;
    return false;
  }
  codePage_ = codePage;
  converter_ = cd;
  return true;
}

int CodePageDecoder::Put(uint8_t byte, char16_t* out) {
  if (converter_ == nullptr) {
    out[0] = byte < 0x80 ? byte : kNoCharacter;
    return 1;
  }
  if (pendingCount_ == 0 && byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  pending_[pendingCount_++] = byte;
  return Decode(out, false);
}

int CodePageDecoder::Finish(char16_t* out) {
  if (pendingCount_ == 0) return 0;
  const int count = Decode(out, true);
  pendingCount_ = 0;
  return count;
}

// Decodes the waiting bytes as far as they go. A sequence that cannot be a
// character gives U+FFFD for its first byte, and the bytes after it start
// again; an unfinished one waits, unless atEnd or it is longer than any
// character.
int CodePageDecoder::Decode(char16_t* out, bool atEnd) {
  const auto cd = static_cast<iconv_t>(converter_);
  int count = 0;
  // One unit is always left for the U+FFFD of a byte given up.
  while (pendingCount_ > 0 && count < kMaxUnits - 1) {
    // Every character starts in the page's initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(pending_);
    size_t inLeft = static_cast<size_t>(pendingCount_);
    unsigned char decoded[4 * kMaxUnits];
    char* to = reinterpret_cast<char*>(decoded);
    size_t toLeft = 4 * static_cast<size_t>(kMaxUnits - 1 - count);
    const size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    for (const unsigned char* c = decoded; c + 4 <= reinterpret_cast<unsigned char*>(to); c += 4) {
      out[count++] = UnitOf(c);
    }
    const int used = pendingCount_ - static_cast<int>(inLeft);
    std::memmove(pending_, pending_ + used, inLeft);
    pendingCount_ = static_cast<int>(inLeft);
    if (pendingCount_ == 0 || error == 0 || (error == E2BIG && used > 0)) continue;
    if (error == EINVAL && !atEnd && pendingCount_ < kMaxSequence) break;
    // No character here: the first byte is given up, the rest start again.
    out[count++] = kNoCharacter;
    std::memmove(pending_, pending_ + 1, static_cast<size_t>(pendingCount_ - 1));
    --pendingCount_;
  }
  return count;
}

char16_t LoneByteChar(uint8_t b, int codePage) {
  if (b < 0x80) return b;
  if (const char16_t* row = AnsiCodePageRow(codePage)) return AnsiCharToUnicode(b, row);
  CodePageDecoder decoder;
  if (!decoder.Start(codePage)) return kNoCharacter;
  char16_t units[CodePageDecoder::kMaxUnits];
  const int count = decoder.Put(b, units);
  if (count == 0) return kNoCharacter;  // a lead byte with nothing after it
  return count == 1 ? units[0] : kNoCharacter;
}

}  // namespace muldo
