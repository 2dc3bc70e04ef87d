// The encoder library's stream interface: one configuration record, then
// chunk after chunk of 16-bit samples, then a flush. Implemented over libmp3lame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovik {

using BE_ERR = uint32_t;
using HBE_STREAM = uint32_t;

constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

constexpr uint32_t BE_CONFIG_LAME = 256;
constexpr uint32_t CURRENT_STRUCT_VERSION = 1;
constexpr uint32_t CURRENT_STRUCT_SIZE = 331;

// Mode numbers of the configuration record.
constexpr int32_t BE_MP3_MODE_STEREO = 0;
constexpr int32_t BE_MP3_MODE_JSTEREO = 1;
constexpr int32_t BE_MP3_MODE_DUALCHANNEL = 2;
constexpr int32_t BE_MP3_MODE_MONO = 3;

// Quality presets of the configuration record.
constexpr int32_t BE_QUALITY_NORMAL = 0;
constexpr int32_t BE_QUALITY_LOW = 1;
constexpr int32_t BE_QUALITY_HIGH = 2;
constexpr int32_t BE_QUALITY_VOICE = 3;

#pragma pack(push, 1)
// Configuration record, LAME layout version 1: 331 bytes, little-endian.
struct BE_CONFIG {
  uint32_t dwConfig;         // BE_CONFIG_LAME
  uint32_t dwStructVersion;  // 1
  uint32_t dwStructSize;     // 331
  uint32_t dwSampleRate;     // input rate, Hz
  uint32_t dwReSampleRate;   // output rate, 0 = the encoder decides
  int32_t nMode;             // BE_MP3_MODE_*
  uint32_t dwBitrate;        // kbit/s (CBR, or VBR minimum)
  uint32_t dwMaxBitrate;     // kbit/s, VBR only
  int32_t nPreset;           // BE_QUALITY_*
  uint32_t dwMpegVersion;
  uint32_t dwPsyModel;
  uint32_t dwEmphasis;
  int32_t bPrivate;
  int32_t bCRC;
  int32_t bCopyright;
  int32_t bOriginal;
  int32_t bWriteVBRHeader;
  int32_t bEnableVBR;
  int32_t nVBRQuality;
  uint8_t btReserved[255];
};

// Version record; only the first four bytes are published by TLameVersion.
struct BE_VERSION {
  uint8_t byDLLMajorVersion;
  uint8_t byDLLMinorVersion;
  uint8_t byMajorVersion;
  uint8_t byMinorVersion;
  uint8_t byDay;
  uint8_t byMonth;
  uint16_t wYear;
  char zHomepage[129];
  uint8_t byAlphaLevel;
  uint8_t byBetaLevel;
  uint8_t byMMXEnabled;
  uint8_t btReserved[125];
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331, "configuration record must be 331 bytes");
static_assert(offsetof(BE_CONFIG, btReserved) == 76, "reserved bytes start at offset 76");

void beVersion(BE_VERSION* version);
BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samplesPerChunk, uint32_t* mp3BufferSize,
                    HBE_STREAM* stream);
BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* mp3,
                     uint32_t* mp3Bytes);
BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* mp3, uint32_t* mp3Bytes);
BE_ERR beCloseStream(HBE_STREAM stream);

}  // namespace tovik
