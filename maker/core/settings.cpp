/*
 * Turns a compression choice into an MP3 bit rate and builds the argument lists for the external
 * compressor and the ID3 tagger, both from a block's base path without extension, to which ".wav"
 * or ".mp3" is added.
 */
#include "core/settings.h"

namespace tovik::settings {

std::optional<uint32_t> BitrateForCompression(TCompression compression) {
  switch (compression) {
    case TCompression::Mp3At128: return 128;
    case TCompression::Mp3At64: return 64;
    case TCompression::Mp3At32: return 32;
    case TCompression::Mp3At16: return 16;
    case TCompression::Mp3At8: return 8;
    default: return std::nullopt;
  }
}

std::string BlockDigits(const std::string& blockBase) { return FileNameOf(blockBase); }

// A path without "/" comes back whole; one that ends in "/" gives an empty name.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> ExtCompressorArguments(const std::string& compressor, const std::string& blockBase) {
  return {compressor, blockBase + ".wav"};
}

std::vector<std::string> TaggerArguments(const std::string& bookPath, const std::string& blockBase) {
  // For "out/book.txt.Tovik/0007" this is "0007", used as both track number and title.
  const std::string digits = BlockDigits(blockBase);
  return {"id3",
          "-2",
          "-d",
          "-g",
          "Audio Book",
          "-a",
          "Tovik",
          "-l",
          FileNameOf(bookPath),
          "-n",
          digits,
          "-t",
          digits,
          "-c",
          "Created with Tovik",
          blockBase + ".mp3"};
}

}  // namespace tovik::settings
