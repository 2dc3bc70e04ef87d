// Settings and run rules that need no window: the keys of "Tovik.ini" in
// the order they are written, the first-start voice values, the bit rate
// of each compression choice and the command lines of the block's
// finishing step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovik::settings {

// The section that holds every setting.
inline constexpr const char* kSection = "Main";

// The 24 keys, in the order SaveSettings writes them.
inline constexpr std::array<const char*, 24> kKeys = {"TextFileName",
                                                      "DestinationFolderName",
                                                      "StartFrom",
                                                      "SpeedRead",
                                                      "PitchRead",
                                                      "GainRead",
                                                      "SpeedDial",
                                                      "PitchDial",
                                                      "GainDial",
                                                      "SpeedNote",
                                                      "PitchNote",
                                                      "GainNote",
                                                      "BlockLength",
                                                      "Pause",
                                                      "Voice",
                                                      "Compression",
                                                      "SpeakOnly",
                                                      "ShutDown",
                                                      "VoiceNumeration",
                                                      "EndOfText",
                                                      "ID3",
                                                      "WholeBlocks",
                                                      "ExtCompressor",
                                                      "IsExtCompressor"};

// Speed, pitch and volume of one kind of text.
struct TVoiceTriple {
  int32_t Speed;
  int32_t Pitch;
  int32_t Gain;
};

// The values a first start without a settings file begins with: narration
// at the voice's own speed, pitch and full volume; dialogue a little higher
// and faster; the author's remarks inside dialogue a little lower.
inline constexpr TVoiceTriple kFirstStartRead{0, 0, 100};
inline constexpr TVoiceTriple kFirstStartDial{1, 2, 100};
inline constexpr TVoiceTriple kFirstStartNote{0, -2, 90};

// A switch is on only when its stored value is exactly "Y".
inline bool SwitchOn(const std::string& value) { return value == "Y"; }
inline const char* SwitchText(bool on) { return on ? "Y" : "N"; }

// The compression choice: the item index of the compression list, which
// "Tovik.ini" stores as that number. 0 to 4 encode MP3 at the bit rate of
// the name, Wav keeps the WAV files, None is the list without a selection;
// a number outside the list read from the file is kept as it is.
enum class TCompression : int32_t {
  None = -1,
  Mp3At128 = 0,
  Mp3At64 = 1,
  Mp3At32 = 2,
  Mp3At16 = 3,
  Mp3At8 = 4,
  Wav = 5,
};

// The MP3 bit rate (kbit/s) that Start sets for a compression choice;
// nothing for Wav and values outside the list (the bit rate stays).
std::optional<uint32_t> BitrateForCompression(TCompression compression);

// The last part of a block's base path (its number, four digits or more).
std::string BlockDigits(const std::string& blockBase);
// The file name of a path, with its extension, without its folder.
std::string FileNameOf(const std::string& path);

// The external compressor's arguments: the program as the user gave it and
// the block's WAV file, each one whole argument.
std::vector<std::string> ExtCompressorArguments(const std::string& compressor, const std::string& blockBase);

// The ID3 tagger's arguments for a block's MP3 file.
std::vector<std::string> TaggerArguments(const std::string& bookPath, const std::string& blockBase);

}  // namespace tovik::settings
