// The converter's own reader of Word documents: the OLE2 compound file
// (version 3, 512-byte sectors) with its FAT, mini-FAT, directory and
// streams. Docfile::Open reads the container here, then the Word layer
// (readers/word_document.*) reads the "WordDocument" stream into the
// document text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/word_document.h"

namespace muldo {

// Little-endian fields of the file's structures.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Error codes of Docfile::Open: the class in the top four bits, a running
// number in the low byte; 0 is success.
enum DocfileError : int {
  DOCFILE_OK = 0,
  // 0x1000: the file cannot be opened
  DOCFILE_OPEN = 0x1001,
  // 0x2000: reading
  DOCFILE_SEEK_SECTOR = 0x2001,
  DOCFILE_SHORT_SECTOR = 0x2002,
  DOCFILE_SEEK_END = 0x2003,
  DOCFILE_SEEK_START = 0x2004,
  DOCFILE_SHORT_HEADER = 0x2005,
  // 0x3000: memory
  DOCFILE_MEM_MINI_STREAM_READ = 0x3001,
  DOCFILE_MEM_FAT_STREAM_READ = 0x3002,
  DOCFILE_MEM_SECTOR_BUFFER = 0x3003,
  DOCFILE_MEM_FAT = 0x3005,
  DOCFILE_MEM_MINI_FAT = 0x3006,
  DOCFILE_MEM_DIRECTORY = 0x3007,
  DOCFILE_MEM_MINI_STREAM = 0x3008,
  DOCFILE_MEM_TEXT = 0x3009,
  // 0x4000: unsupported format
  DOCFILE_HEADER_VALUES = 0x4001,
  DOCFILE_FIB_MAGIC = 0x4002,
  DOCFILE_SIGNATURE = 0x4005,
  // 0x5000: broken structure
  DOCFILE_SECTOR_RANGE = 0x5001,
  DOCFILE_NEGATIVE_ENTRY = 0x5002,
  DOCFILE_MINI_CHAIN = 0x5003,
  DOCFILE_FAT_CHAIN = 0x5004,
  DOCFILE_FAT_TOO_SMALL = 0x5006,
  DOCFILE_NO_DIFAT = 0x5007,
  DOCFILE_DIFAT_SHORT = 0x5008,
  DOCFILE_FAT_ENTRY = 0x5009,
  DOCFILE_MINI_FAT_COUNT = 0x500A,
  DOCFILE_MINI_FAT_ENTRY = 0x500B,
  DOCFILE_DIRECTORY_CHAIN = 0x500C,
  DOCFILE_NO_ROOT_TYPE = 0x500D,
  DOCFILE_MINI_STREAM_SIZE = 0x500E,
  DOCFILE_MINI_STREAM_CHAIN = 0x500F,
  DOCFILE_NO_ROOT_ENTRY = 0x5010,
  DOCFILE_NO_WORD_STREAM = 0x5011,
  DOCFILE_PIECES_WORD6 = 0x5012,
  DOCFILE_NO_TABLE_STREAM = 0x5013,
  DOCFILE_PIECES_WORD8 = 0x5014,
  // The sub-document lengths or the pieces ask for more text than the
  // "WordDocument" stream holds (a piece named twice, a piece that starts
  // beyond the stream, or lengths that no stream of this size can fill).
  DOCFILE_TEXT_TOO_LONG = 0x5015,
  // A Word 2007 or later document (a ZIP package), which this reader does not take.
  DOCFILE_ZIP_PACKAGE = 0x4003,
  // A password-protected Word document: the FIB says that its text is
  // encrypted (or obfuscated).
  DOCFILE_ENCRYPTED = 0x4004,
  // A WordPerfect document, and a Word XML document, under a DOC name: the
  // office reads them, this reader does not.
  DOCFILE_WORDPERFECT = 0x4006,
  DOCFILE_WORD_XML = 0x4007,
  // Word files of the versions before Word 6 (no compound files): the office
  // reads them, this reader does not.
  DOCFILE_WORD_FOR_DOS = 0x4008,
  DOCFILE_WORD_FOR_WINDOWS_2 = 0x4009,
  DOCFILE_WORD_FOR_MAC_5 = 0x400A,
};

// What is said of a password-protected document, both ways (UTF-8, without
// a code or a line end).
constexpr const char* kPasswordProtectedText = "Документ защищён паролем: его текст зашифрован !";

// The console message of a code, without the leading "\n     ОШИБКА: "
// and without a line end (UTF-8).
std::string DocfileErrorText(int code);

class Docfile {
 public:
  static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
  static constexpr uint32_t kLastSectorNumber = 0xFFFFFFFA;  // above it: special values
  static constexpr uint32_t kMiniStreamCutoff = 4096;

  Docfile() { ResetMembers(); }
  ~Docfile() { Release(); }
  Docfile(const Docfile&) = delete;
  Docfile& operator=(const Docfile&) = delete;

  // Reads the compound file at path up to the "WordDocument" stream, then the
  // document text. 0 on success, else a DocfileError code.
  int Open(const std::string& path);
  // The compound layer of Open alone: the file up to the "WordDocument"
  // stream, read into wordStream.
  int OpenCompound(const std::string& path);
  // Reads sector n (sectorSize bytes) into buffer.
  int ReadSector(uint8_t* buffer, uint32_t n);
  // Searches the sibling tree from entry start for an entry of the object
  // type whose name is name in any letter case; its number or -1.
  int32_t FindEntry(int type, std::u16string_view name, int32_t start);
  // Reads entry i's whole stream into a new buffer handed over through out.
  int ReadStream(std::unique_ptr<uint8_t[]>& out, int32_t i);
  // Closes the file and frees every buffer.
  void Release();
  void ResetMembers();

  // Child of directory entry i (0xFFFFFFFF when it has none or i is out of range).
  uint32_t EntryChild(int32_t i) const;
  // Stream size (low 32 bits) of entry i, 0 when i is out of range.
  uint32_t EntrySize(int32_t i) const;

  // Compound-file layer.
  std::FILE* file;
  uint32_t fileSize;
  uint32_t sectorCount;
  uint32_t miniFatEntries;
  uint32_t sectorSize;
  uint32_t miniSectorSize;
  uint32_t miniStreamSize;
  uint32_t entriesPerSector;
  uint32_t dirEntries;
  uint8_t header[512];

  // Word layer (readers/word_document.cpp): version (6 for Word 6/95, 8 for
  // Word 97 and later), the FIB's leading fields that are used, the
  // sub-document lengths and the place of the piece-table area.
  int32_t wordVersion;
  bool fibBigEndian;  // a Word 6 FIB of Word for the Macintosh
  uint16_t wIdent;
  uint16_t lid;        // language the document is stamped with
  int textCodePage;    // code page of the 8-bit text (DecodeEightBitText)
  uint8_t fibFlags10;  // bit 2: fComplex (Word 6/95)
  uint8_t fibFlags11;  // bit 1: fWhichTblStm (Word 97 and later)
  uint32_t fcMin;
  uint32_t fcMac;
  uint32_t ccpText, ccpFtn, ccpHdd, ccpMcr, ccpAtn, ccpEdn, ccpTxbx, ccpHdrTxbx;
  uint32_t textLength;
  uint32_t fcClx;
  uint32_t lcbClx;

  std::unique_ptr<uint32_t[]> fat;
  std::unique_ptr<uint32_t[]> miniFat;
  std::unique_ptr<uint8_t[]> sectorBuffer;
  std::unique_ptr<uint8_t[]> miniStream;
  std::unique_ptr<uint8_t[]> directory;
  int32_t rootIndex;
  std::unique_ptr<uint8_t[]> wordStream;
  std::unique_ptr<uint8_t[]> tableStream;
  int32_t wordIndex;
  int32_t tableIndex;
  uint32_t wordStreamSize;
  uint32_t tableStreamSize;
  uint32_t textCount;
  std::unique_ptr<char16_t[]> text;
  // The paragraphs in text order (Word 97 and later; empty for Word 6/95,
  // whose paragraph properties are not read).
  std::vector<DocParagraph> paragraphs;

 private:
  // A stretch of the text that one piece gave: text[start, start + count)
  // from byte fc of the "WordDocument" stream.
  struct TextSpan {
    uint32_t start, count, fc;
    bool eightBit;
  };
  std::vector<TextSpan> spans_;
  uint32_t fatEntries_ = 0;  // entries held in fat
  // The code of a file of another kind (a Word 2007 package, WordPerfect,
  // Word XML, a Word file older than Word 6) whose first got bytes are in
  // header; 0 for any other file.
  int OtherKindOfFile(size_t got);
  int ReadWordText();
  int WalkPieceTable(const uint8_t* area, uint32_t areaSize, int badRecordCode);
  void ReadParagraphs();
  // Calls pageFunction(page, crun) for each FKP page that the bin table at
  // binAt (binLength bytes) of the table stream names; entrySize is the
  // size of a run's entry after the page's positions.
  template <typename PageFunction>
  void ForEachFkpPage(uint32_t binAt, uint32_t binLength, uint32_t entrySize,
                      PageFunction pageFunction) const;
  // Text in a dingbat font (Wingdings, Monotype Sorts, Zapf Dingbats), as
  // the character runs and the font table say, and the symbol characters of
  // Word's symbol runs, take the look-alike of the font's picture.
  void FoldSymbolFontText();
  // The code page of the 8-bit text of a Word 6/95 document.
  int Word6CodePage() const;
  // A 16-bit and a 32-bit number of the "WordDocument" stream, in the FIB's
  // byte order.
  uint16_t Word16(const uint8_t* p) const;
  uint32_t Word32(const uint8_t* p) const;
};

}  // namespace muldo
