// TTextProcessor: the open book and the run settings that the window, the
// loader, the markup formatter, the dictionary tools and the block pipeline
// share. One instance per program (TextProcessor, created at window set-up).
//
// All texts are code page 1251 bytes; paths are the system's own bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings.h"

namespace tovik {

class TProgramStop;

// Raised by TTextProcessor::LoadText when the temporary text of the
// FictionBook step cannot be written. The caller shows its message.
class ETextLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTextProcessor {
 public:
  TTextProcessor();

  // ---- fields, in their order -------------------------------------
  int32_t BlockNumber = 0;        // current block, counted from 1
  std::string TextFileName;       // full path of the loaded book
  std::string DestinationFolder;  // folder that receives the book's output folder
  int32_t TextLength = 0;         // characters the converter returned (heading included)
  int32_t SpeedRead = 130;
  int32_t PitchRead = 100;
  int32_t GainRead = 0;
  int32_t SpeedDial = 140;
  int32_t PitchDial = 130;
  int32_t GainDial = 0;
  int32_t SpeedNote = 130;
  int32_t PitchNote = 80;
  int32_t GainNote = 0;
  int32_t BlockLength = 5;          // minutes of speech per block
  int32_t Pause = 300;              // milliseconds after each paragraph
  std::vector<std::string> Blocks;  // block n at index n - 1
  settings::TCompression Compression = settings::TCompression::Mp3At128;
  bool UseExtCompressor = false;
  std::string ExtCompressor;
  std::string BlockSeparator;      // CR LF blank: a line end before an indented line
  std::vector<std::string> Lines;  // the loaded text, one item per line

  // ---- block cutting -----------------------------------------------
  // Characters taken to be spoken per minute at the three rates.
  int32_t CharsPerMinute() const;

  // 1-based position of the first occurrence of sub in text that begins
  // after position `after`; 0 when there is none.
  static int32_t PosFrom(const std::string& sub, const std::string& text, int32_t after);

  // Rebuilds Blocks from Lines. sayBlocks prefixes every text block with
  // blockNText, a blank, its number and "."; endOfText appends one more
  // block holding endOfTextText. Puts BlockNumber back to 1 when it no
  // longer names a text block.
  void SplitIntoBlocks(bool sayBlocks, bool endOfText, const std::string& blockNText,
                       const std::string& endOfTextText);

  // Text of block n (1-based), empty when out of range.
  std::string GetBlock(int32_t n) const;

  // DestinationFolder/<book file name>.Tovik/<block number, 4 digits>,
  // without extension.
  std::string BlockFileName() const;

  // ---- loading ------------------------------------------------------
  // Loads a book through the converter "muldo" (found in the program
  // folder first, then on PATH); FictionBook books go first through the
  // stylesheet "FB2_2_txt.xml" of the program folder into the temporary
  // "Fb2_2_txt.txt" there (a book the stylesheet cannot read goes on as
  // it is, but without its binary elements, the pictures). True when
  // loaded. Throws (ETextLoadError, EFictionBookError) when the FictionBook
  // step fails after both documents were read. When `stop` is ended during
  // the load, the converter is ended and the load gives up: false, with
  // TextFileName as it was before.
  bool LoadText(const std::string& path, TProgramStop* stop = nullptr);

  // The converter's argument vector for a book: "muldo", the option
  // argument, sourcePath. The option argument asks for code page 1251 at a
  // right margin of 55 on the console, with table and picture marks
  // ("-oWr55wCzbzgzi"), and between "r55" and "w" names the input: "vH"
  // (HTML) for the HTML extensions of bookPath, or "vTiW" (plain text in
  // code page 1251, whatever it holds) for the text Tovik made itself from
  // a FictionBook book (ownText).
  static std::vector<std::string> ConverterArguments(const std::string& bookPath,
                                                     const std::string& sourcePath, bool ownText = false);

  // ---- speech markup (core/markup.cpp, core/propers.cpp) -----------
  // The SAPI tags of the run settings: the pause after a paragraph, then
  // the pitch, volume and rate of narration, dialogue and remarks.
  std::vector<std::string> MakeVoiceTags() const;  // pause, narration, dialogue, remark
  // A block's text as paragraphs of SAPI XML: the dictionary applied,
  // punctuation adjusted, capitals lowered, each part in its voice. Raises
  // EDictionaryGrowth (core/dictionary.h) for entries that feed each other.
  std::vector<std::string> FormatParagraphs(const std::string& text,
                                            const std::vector<std::string>& dictionary) const;
  // The same paragraphs joined into one text.
  std::string FormatBlockText(const std::string& text, const std::vector<std::string>& dictionary) const;
  // The proper names of all blocks, in the proper-name list order.
  std::vector<std::string> FindPropers(
      const struct TProperSearchReport* report = nullptr) const;  // see core/dictionary.h
};

// The one text processor of the program (created by the window's set-up;
// the pointer itself is defined in text_processor.cpp).
extern TTextProcessor* TextProcessor;

}  // namespace tovik
