// The compound-file reader: header, FAT, DIFAT, mini-FAT, directory and
// streams of an OLE2 compound file, up to the "WordDocument" stream.
#include "readers/compound_file.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "input/format_detect.h"

namespace muldo {

// ReadSector fills the uint32_t tables fat and miniFat with raw file bytes, and nothing swaps them
// afterwards; single fields go through Le16 and Le32 instead.
static_assert(std::endian::native == std::endian::little,
              "the sector tables are read as little-endian words");

namespace {

// Larger than any sector or entry number that a file below 4 GB can have, so ReadSector refuses it
// as out of range and FindEntry skips it.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr int kEntrySize = 128;
// These entries fill the header from byte 76 to its end: 76 + 109 * 4 = 512.
constexpr int kHeaderDifatEntries = 109;

// Gives zeroed memory, or null when the byte count would overflow size_t or memory runs out, so
// callers return an error code and need not catch an exception.
template <typename T>
std::unique_ptr<T[]> Allocate(uint64_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]());
}

// Directory names compare without regard to letter case, as the compound
// file orders them; the names looked for are ASCII, so ASCII letters are
// folded.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }
bool SameLetter(char16_t a, char16_t b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace

std::string DocfileErrorText(int code) {
  char text[200];
  const unsigned low = static_cast<unsigned>(code) & 0xFF;
  if (code == DOCFILE_ENCRYPTED) return "[04] " + std::string(kPasswordProtectedText);
  // Files of another kind under a DOC name say what they are.
  static const struct {
    int code;
    const char* kind;
    const char* read;  // what the own reader reads
  } kKinds[] = {
      {DOCFILE_ZIP_PACKAGE, "Word 2007 и новее (DOCX)", "двоичные DOC файлы"},
      {DOCFILE_WORDPERFECT, "WordPerfect", "двоичные DOC файлы"},
      {DOCFILE_WORD_XML, "Word 2003 XML", "двоичные DOC файлы"},
      {DOCFILE_WORD_FOR_DOS, "Word для DOS или Write", "DOC файлы Word 6 и новее"},
      {DOCFILE_WORD_FOR_WINDOWS_2, "Word для Windows 1.x или 2.0", "DOC файлы Word 6 и новее"},
      {DOCFILE_WORD_FOR_MAC_5, "Word для Macintosh 4.0 или 5.0", "DOC файлы Word 6 и новее"},
  };
  // The named kinds come before the switch, which sees only the leading digit of a code and would
  // give them a general sentence.
  for (const auto& k : kKinds) {
    if (k.code != code) continue;
    std::snprintf(text, sizeof text, "[%02X] Это файл %s: без LibreOffice читаются только %s !", low, k.kind,
                  k.read);
    return text;
  }
  // The leading digit picks the sentence and the low byte is printed in front of it: 0x2003 gives
  // "[03]" and the sentence for a failed read.
  switch (code & 0xF000) {
    case 0x1000: std::snprintf(text, sizeof text, "[%02X] Файл не открывается !", low); break;
    case 0x2000: std::snprintf(text, sizeof text, "[%02X] Файл не читается !", low); break;
    case 0x3000: std::snprintf(text, sizeof text, "[%02X] Нет свободной памяти !", low); break;
    case 0x4000:
      std::snprintf(text, sizeof text, "[%02X] Данный формат DOC файла не поддерживается !", low);
      break;
    case 0x5000: std::snprintf(text, sizeof text, "[%02X] Неверный формат DOC файла !", low); break;
    default:
      std::snprintf(text, sizeof text, "[%04X] Неизвестная ошибка DOC файла !",
                    static_cast<unsigned>(code) & 0xFFFF);
      break;
  }
  return text;
}

// Drops the file pointer without closing it, so an open file has to go through Release. The sizes
// go back to 512 and 64, the same values OpenCompound sets.
void Docfile::ResetMembers() {
  file = nullptr;
  fileSize = sectorCount = miniFatEntries = 0;
  sectorSize = 512;
  miniSectorSize = 64;
  miniStreamSize = 0;
  entriesPerSector = 128;
  dirEntries = 0;
  std::memset(header, 0, sizeof header);
  wordVersion = 0;
  fibBigEndian = false;
  wIdent = 0;
  lid = 0;
  textCodePage = 1251;
  fibFlags10 = fibFlags11 = 0;
  fcMin = fcMac = 0;
  ccpText = ccpFtn = ccpHdd = ccpMcr = ccpAtn = ccpEdn = ccpTxbx = ccpHdrTxbx = 0;
  textLength = 0;
  fcClx = lcbClx = 0;
  fat.reset();
  miniFat.reset();
  sectorBuffer.reset();
  miniStream.reset();
  directory.reset();
  rootIndex = -1;
  wordStream.reset();
  tableStream.reset();
  wordIndex = tableIndex = -1;
  wordStreamSize = tableStreamSize = 0;
  textCount = 0;
  text.reset();
  paragraphs.clear();
  spans_.clear();
  fatEntries_ = 0;
}

void Docfile::Release() {
  if (file) std::fclose(file);
  ResetMembers();
}

// The child link leads to the top of the tree of entries below entry i. An index out of range
// gives kNoEntry, from which FindEntry finds nothing.
uint32_t Docfile::EntryChild(int32_t i) const {
  if (i < 0 || static_cast<uint32_t>(i) >= dirEntries) return kNoEntry;
  return Le32(directory.get() + static_cast<size_t>(i) * kEntrySize + 76);
}

// An index out of range gives 0, the same as an empty stream; ReadStream tests the index itself
// and so tells the two apart.
uint32_t Docfile::EntrySize(int32_t i) const {
  if (i < 0 || static_cast<uint32_t>(i) >= dirEntries) return 0;
  return Le32(directory.get() + static_cast<size_t>(i) * kEntrySize + 120);
}

// The buffer needs room for sectorSize bytes. Sector 0 follows the header, hence the + 1: sector 3
// starts at byte 2048. A number equal to sectorCount passes the range test but lies behind the
// last whole sector, so it ends as DOCFILE_SHORT_SECTOR.
int Docfile::ReadSector(uint8_t* buffer, uint32_t n) {
  if (n > sectorCount) return DOCFILE_SECTOR_RANGE;
  if (fseeko(file, (static_cast<off_t>(n) + 1) * sectorSize, SEEK_SET) != 0) return DOCFILE_SEEK_SECTOR;
  if (std::fread(buffer, 1, sectorSize, file) != sectorSize) return DOCFILE_SHORT_SECTOR;
  return DOCFILE_OK;
}

// Walks the sibling tree from start with a stack of its own, so a deep tree costs no recursion.
// The order of the names is not used to skip branches, so an entry is found in a badly sorted tree
// too. Gives -1 when nothing matches, also for a start of -1, which becomes an index beyond
// dirEntries.
int32_t Docfile::FindEntry(int type, std::u16string_view name, int32_t start) {
  // The sibling links come from the file: every entry is visited at most
  // once, so a tree that links back into itself ends the search.
  std::vector<bool> visited(dirEntries, false);
  std::vector<uint32_t> pending{static_cast<uint32_t>(start)};
  while (!pending.empty()) {
    const uint32_t i = pending.back();
    pending.pop_back();
    if (i >= dirEntries || visited[i]) continue;
    visited[i] = true;
    const uint8_t* entry = directory.get() + static_cast<size_t>(i) * kEntrySize;
    if (entry[66] == type && name.size() <= 32) {
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k) same = SameLetter(Le16(entry + 2 * k), name[k]);
      // The unit behind the name must be zero, or a longer name that merely begins with the one
      // looked for would match. A name of 32 units fills the field and has no such unit.
      if (same && name.size() < 32) same = Le16(entry + 2 * name.size()) == 0;
      // A match further down the tree counts only above entry 0 (the root).
      if (same && (i == static_cast<uint32_t>(start) || i > 0)) return static_cast<int32_t>(i);
    }
    pending.push_back(Le32(entry + 72));  // right subtree after the left one
    pending.push_back(Le32(entry + 68));
  }
  return -1;
}

// Follows the chain of entry i into a new buffer; out is replaced only on success. Streams below
// the cutoff are copied from the mini stream in pieces of 64 bytes, larger ones are read from the
// file by sectors. The buffer is rounded up to whole pieces, so the real length has to come from
// EntrySize.
int Docfile::ReadStream(std::unique_ptr<uint8_t[]>& out, int32_t i) {
  if (i < 0 || static_cast<uint32_t>(i) >= dirEntries) return DOCFILE_NEGATIVE_ENTRY;
  const uint8_t* entry = directory.get() + static_cast<size_t>(i) * kEntrySize;
  const uint32_t size = Le32(entry + 120);
  uint32_t sector = Le32(entry + 116);

  if (size < kMiniStreamCutoff) {
    // 1000 bytes become 1024, which is 16 mini-sectors. For a size of 0 the loop does not run, and
    // the entry must already start with kEndOfChain to pass the test behind it.
    const uint32_t length = (size + 63) / 64 * 64;
    if (length > 0 && (!miniFat || !miniStream)) return DOCFILE_MINI_CHAIN;
    auto buffer = Allocate<uint8_t>(length);
    if (!buffer && length > 0) return DOCFILE_MEM_MINI_STREAM_READ;
    uint32_t done = 0;
    while (sector != kEndOfChain && done < length) {
      // The first test keeps miniFat[sector] inside its table, the second keeps the 64 bytes
      // copied inside the mini stream.
      if (sector >= miniFatEntries || static_cast<uint64_t>(sector) * 64 + 64 > miniStreamSize)
        return DOCFILE_MINI_CHAIN;
      std::memcpy(buffer.get() + done, miniStream.get() + static_cast<size_t>(sector) * 64, 64);
      done += 64;
      sector = miniFat[sector];
    }
    // Chain and size must agree: a chain that is too short would leave zeroes at the end of the
    // buffer, and one that is too long has data the size does not cover.
    if (sector != kEndOfChain || done != length) return DOCFILE_MINI_CHAIN;
    out = std::move(buffer);
    return DOCFILE_OK;
  }

  // 5000 bytes become 5120, ten sectors. The sum is made in 64 bits because a size close to 4 GB
  // would wrap in 32.
  const uint64_t length = (static_cast<uint64_t>(size) + 511) / 512 * 512;
  // A chain longer than the file has sectors runs in a circle.
  if (length > (static_cast<uint64_t>(sectorCount) + 1) * sectorSize) return DOCFILE_FAT_CHAIN;
  auto buffer = Allocate<uint8_t>(length);
  if (!buffer) return DOCFILE_MEM_FAT_STREAM_READ;
  uint64_t done = 0;
  while (sector != kEndOfChain && done < length) {
    // DOCFILE_OK has to be zero for this form of test, which OpenCompound uses as well.
    if (int rc = ReadSector(buffer.get() + done, sector)) return rc;
    done += sectorSize;
    sector = sector < fatEntries_ ? fat[sector] : kNoEntry;
  }
  if (sector != kEndOfChain || done != length) return DOCFILE_FAT_CHAIN;
  out = std::move(buffer);
  return DOCFILE_OK;
}

int Docfile::Open(const std::string& path) {
  const int rc = OpenCompound(path);
  if (rc != DOCFILE_OK) return rc;
  return ReadWordText();
}

// The result DOCFILE_OK means only that no other kind was recognised; OpenCompound then goes on to
// its own header errors.
int Docfile::OtherKindOfFile(size_t got) {
  // What a file that is no compound file is instead, by the bytes that the
  // format detection looks at: the header read so far and what follows it.
  switch (DocSignatureKind(header, static_cast<int>(got))) {
    case DOC_ZIP_PACKAGE: return DOCFILE_ZIP_PACKAGE;
    case DOC_WORDPERFECT: return DOCFILE_WORDPERFECT;
    case DOC_WORD_FOR_DOS: return DOCFILE_WORD_FOR_DOS;
    case DOC_WORD_FOR_WINDOWS_2: return DOCFILE_WORD_FOR_WINDOWS_2;
    case DOC_WORD_FOR_MAC_5: return DOCFILE_WORD_FOR_MAC_5;
    default: break;
  }
  unsigned char start[kDetectBytes];
  std::memcpy(start, header, got);
  size_t more = 0;
  // The file stands right behind the header after the read in OpenCompound, so this continues from
  // there. A header that came up short means that the file has no more bytes to give.
  if (got == sizeof header) more = std::fread(start + got, 1, sizeof start - got, file);
  if (IsWordXmlDocument(start, static_cast<int>(got + more))) return DOCFILE_WORD_XML;
  return DOCFILE_OK;
}

// Loads the tables in the order in which they need each other: header, FAT, then mini-FAT and
// directory through chains in the FAT, then the mini stream named by the root entry, and last the
// Word stream. The Release at the start lets one object open several files in turn. The file stays
// open on return, after an error too, until Release closes it.
int Docfile::OpenCompound(const std::string& path) {
  Release();
  file = std::fopen(path.c_str(), "rb");
  if (!file) return DOCFILE_OPEN;
  if (fseeko(file, 0, SEEK_END) != 0) return DOCFILE_SEEK_END;
  const off_t end = ftello(file);
  // fileSize has 32 bits, so a larger file is refused before the cast could cut its length.
  if (end < 0 || end > static_cast<off_t>(0xFFFFFFFF)) return DOCFILE_SEEK_END;
  fileSize = static_cast<uint32_t>(end);
  if (fseeko(file, 0, SEEK_SET) != 0) return DOCFILE_SEEK_START;
  const size_t got = std::fread(header, 1, sizeof header, file);
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Other kinds are tried before the header's length is judged, so a short file of a known kind is
  // still named as such.
  if (got < 8 || std::memcmp(header, kSignature, 8) != 0) {
    if (int kind = OtherKindOfFile(got)) return kind;
  }
  if (got != sizeof header) return DOCFILE_SHORT_HEADER;
  if (std::memcmp(header, kSignature, 8) != 0) return DOCFILE_SIGNATURE;
  // The shifts 9 and 6 stand for sectors of 2^9 = 512 and mini-sectors of 2^6 = 64 bytes. The code
  // below and ReadStream use these sizes as fixed numbers, so a file with others must not get past
  // here.
  if (Le16(header + 26) != 3 || Le16(header + 28) != 0xFFFE || Le16(header + 30) != 9 ||
      Le16(header + 32) != 6 || Le16(header + 34) != 0 || Le32(header + 36) != 0 || Le32(header + 40) != 0)
    return DOCFILE_HEADER_VALUES;

  const uint32_t fatSectors = Le32(header + 44);
  const uint32_t firstDirSector = Le32(header + 48);
  const uint32_t firstMiniFatSector = Le32(header + 60);
  const uint32_t miniFatSectors = Le32(header + 64);
  const uint32_t firstDifatSector = Le32(header + 68);
  const uint32_t difatSectors = Le32(header + 72);

  // The header takes the place of one sector: 10240 bytes are 20 blocks, so 19 sectors. The full
  // header read above proves at least 512 bytes, so this cannot go below zero.
  sectorCount = (fileSize >> 9) - 1;
  miniFatEntries = miniFatSectors * 128;
  sectorSize = 512;
  miniSectorSize = 64;
  entriesPerSector = sectorSize / 4;

  // One FAT sector has 128 entries for 512 bytes each and so covers 65536 bytes of the file.
  if (fatSectors * 512u * 128u < fileSize - 512) return DOCFILE_FAT_TOO_SMALL;
  // The FAT's own sectors lie in the file; a count beyond its sectors is broken
  // and is not worth the memory.
  if (fatSectors > sectorCount + 1) return DOCFILE_FAT_TOO_SMALL;

  sectorBuffer = Allocate<uint8_t>(sectorSize);
  if (!sectorBuffer) return DOCFILE_MEM_SECTOR_BUFFER;
  // A file below 4 GB has fewer than 2^23 sectors, so with the limit above this product stays
  // below 2^30.
  fatEntries_ = fatSectors * entriesPerSector;
  fat = Allocate<uint32_t>(fatEntries_);
  if (!fat && fatEntries_ > 0) return DOCFILE_MEM_FAT;
  auto fatSlice = [this](uint32_t k) {
    return reinterpret_cast<uint8_t*>(fat.get() + static_cast<size_t>(k) * 128);
  };

  uint32_t k = 0;
  for (; k < fatSectors && k < kHeaderDifatEntries; ++k)
    if (int rc = ReadSector(fatSlice(k), Le32(header + 76 + 4 * k))) return rc;
  // The header names the first 109 FAT sectors, and each DIFAT sector names up to 127 more, with
  // the number of the next DIFAT sector in its last word. 300 FAT sectors take 109 from the
  // header, 127 from the first DIFAT sector and 64 from the second.
  if (k == kHeaderDifatEntries && k < fatSectors) {
    if (difatSectors == 0) return DOCFILE_NO_DIFAT;
    uint32_t difat = firstDifatSector;
    for (uint32_t d = 0; d < difatSectors && k < fatSectors; ++d) {
      if (int rc = ReadSector(sectorBuffer.get(), difat)) return rc;
      for (int e = 0; e < 127 && k < fatSectors; ++e, ++k)
        if (int rc = ReadSector(fatSlice(k), Le32(sectorBuffer.get() + 4 * e))) return rc;
      difat = Le32(sectorBuffer.get() + 4 * 127);
    }
    if (k < fatSectors) return DOCFILE_DIFAT_SHORT;
  }

  // Values above kLastSectorNumber are markers and not links, so they pass.
  for (uint32_t i = 0; i < sectorCount && i < fatEntries_; ++i)
    if (fat[i] <= kLastSectorNumber && fat[i] >= sectorCount) return DOCFILE_FAT_ENTRY;

  // A number outside the FAT gives kNoEntry, and the next ReadSector or the directory count turns
  // that into an error.
  auto nextSector = [this](uint32_t s) { return s < fatEntries_ ? fat[s] : kNoEntry; };

  if (miniFatSectors > 0) {
    if (miniFatSectors > sectorCount + 1) return DOCFILE_MINI_FAT_COUNT;
    miniFat = Allocate<uint32_t>(miniFatEntries);
    if (!miniFat) return DOCFILE_MEM_MINI_FAT;
    uint32_t sector = firstMiniFatSector;
    // The count bounds the loop as well as the end mark, so a chain that runs in a circle cannot
    // write past miniFat.
    for (uint32_t read = 0; sector != kEndOfChain && read < miniFatSectors; ++read) {
      if (int rc =
              ReadSector(reinterpret_cast<uint8_t*>(miniFat.get() + static_cast<size_t>(read) * 128), sector))
        return rc;
      sector = nextSector(sector);
    }
    // Links in the mini-FAT number mini-sectors, so their limit is miniFatEntries and not
    // sectorCount.
    for (uint32_t i = 0; i < miniFatEntries; ++i)
      if (miniFat[i] <= kLastSectorNumber && miniFat[i] >= miniFatEntries) return DOCFILE_MINI_FAT_ENTRY;
  }

  // The directory chain is counted first; a chain longer than the file has
  // sectors runs in a circle.
  uint32_t dirSectors = 0;
  for (uint32_t sector = firstDirSector; sector != kEndOfChain; sector = nextSector(sector)) {
    if (sector > sectorCount || dirSectors > sectorCount) return DOCFILE_DIRECTORY_CHAIN;
    ++dirSectors;
  }
  if (dirSectors > 0) {
    // Four entries of 128 bytes fill a sector.
    dirEntries = dirSectors * 4;
    directory = Allocate<uint8_t>(static_cast<uint64_t>(dirEntries) * kEntrySize);
    if (!directory) {
      // EntryChild, EntrySize and FindEntry test only dirEntries before they read the directory,
      // so the count must not stay set without the memory.
      dirEntries = 0;
      return DOCFILE_MEM_DIRECTORY;
    }
    uint32_t sector = firstDirSector;
    for (uint32_t d = 0; d < dirSectors; ++d, sector = nextSector(sector))
      if (int rc = ReadSector(directory.get() + static_cast<size_t>(d) * sectorSize, sector)) return rc;
  }

  // Entry 0 must have the root's type before its size and first sector are used for the mini
  // stream.
  if (dirEntries == 0 || directory[66] != 5) return DOCFILE_NO_ROOT_TYPE;

  if (miniFatSectors > 0) {
    const uint32_t rootSize = EntrySize(0);
    if (rootSize % 64 != 0) return DOCFILE_MINI_STREAM_SIZE;
    // Goes up to the next sector boundary, and by a full sector when the size is already on one:
    // 1600 becomes 2048, 1024 becomes 1536. Allocate has zeroed whatever the chain does not fill.
    miniStreamSize = ((rootSize >> 9) + 1) * 512;
    if (miniStreamSize > (static_cast<uint64_t>(sectorCount) + 1) * sectorSize)
      return DOCFILE_MINI_STREAM_CHAIN;
    miniStream = Allocate<uint8_t>(miniStreamSize);
    if (!miniStream) return DOCFILE_MEM_MINI_STREAM;
    uint32_t sector = Le32(directory.get() + 116);
    for (uint32_t done = 0; sector != kEndOfChain && done < miniStreamSize; done += sectorSize) {
      if (int rc = ReadSector(miniStream.get() + done, sector)) return rc;
      sector = nextSector(sector);
    }
  }

  rootIndex = FindEntry(5, u"Root Entry", 0);
  if (rootIndex < 0) return DOCFILE_NO_ROOT_ENTRY;
  // The search starts at the root's child, so only the root's direct entries count; a stream of
  // this name inside a nested storage is not found.
  wordIndex = FindEntry(2, u"WordDocument", static_cast<int32_t>(EntryChild(rootIndex)));
  if (wordIndex < 0) {
    // A Word 2007 and later document saved with a password is a compound
    // file that holds the encrypted package and no Word stream.
    if (FindEntry(2, u"EncryptedPackage", static_cast<int32_t>(EntryChild(rootIndex))) >= 0)
      return DOCFILE_ENCRYPTED;
    return DOCFILE_NO_WORD_STREAM;
  }
  if (int rc = ReadStream(wordStream, wordIndex)) return rc;
  // The exact length from the directory; the buffer behind wordStream may be longer because it is
  // rounded up.
  wordStreamSize = EntrySize(wordIndex);
  return DOCFILE_OK;
}

}  // namespace muldo
