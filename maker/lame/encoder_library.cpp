/*
 * Puts a handle-based MP3 stream interface on top of libmp3lame. beInitStream turns a
 * configuration record into a ready LAME encoder, parks it in a fixed table of 64 slots and tells
 * the caller which chunk and buffer sizes to use. Chunks then go through beEncodeChunk and the
 * final flush through beDeinitStream, while beCloseStream frees the encoder and its slot. Opening
 * and closing share one mutex; encoding and flushing run without it, so a stream must not be
 * closed while another thread still uses it.
 */
#include "lame/encoder_library.h"

#include <lame/lame.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tovik {

namespace {

// One slot of the table. A null flags pointer marks it free; otherwise the slot owns the encoder
// until beCloseStream releases it. mp3BufferSize is the size reported at opening, and later calls
// pass it to LAME as the capacity of the caller's buffer.
struct Stream {
  lame_global_flags* flags = nullptr;
  int channels = 1;
  uint32_t mp3BufferSize = 0;
};

// Open streams; a handle is the slot number plus one, so 0 is never valid.
constexpr size_t kMaxStreams = 64;
std::array<Stream, kMaxStreams> streams;
std::mutex streamsLock;

// Handle 1 maps to slot 0 and 64 to slot 63; 0, 65 and a handle whose slot is free give null.
Stream* FindStream(HBE_STREAM handle) {
  if (handle == 0 || handle > kMaxStreams) return nullptr;
  Stream* s = &streams[handle - 1];
  return s->flags ? s : nullptr;
}

MPEG_mode LameMode(int32_t mode) {
  switch (mode) {
    case BE_MP3_MODE_JSTEREO: return JOINT_STEREO;
    case BE_MP3_MODE_DUALCHANNEL: return DUAL_CHANNEL;
    case BE_MP3_MODE_MONO: return MONO;
    default: return STEREO;
  }
}

// LAME's scale runs from 0, best and slowest, to 9, fastest, so the high preset gets the smaller
// number.
int LameQuality(int32_t preset) {
  switch (preset) {
    case BE_QUALITY_HIGH: return 2;
    case BE_QUALITY_LOW: return 7;
    default: return 5;  // normal and voice
  }
}

// Engine version "3.100" and the like as two numbers.
void EngineVersion(uint8_t* major, uint8_t* minor) {
  unsigned a = 0, b = 0;
  // One matched number is enough, minor then becomes 0. With no match the outputs keep the zeros
  // that beVersion put there.
  if (std::sscanf(get_lame_short_version(), "%u.%u", &a, &b) >= 1) {
    *major = static_cast<uint8_t>(a);
    *minor = static_cast<uint8_t>(b);
  }
}

}  // namespace

void beVersion(BE_VERSION* version) {
  if (!version) return;
  std::memset(version, 0, sizeof(*version));
  // The adapter's own interface version.
  version->byDLLMajorVersion = 1;
  version->byDLLMinorVersion = 32;
  EngineVersion(&version->byMajorVersion, &version->byMinorVersion);
}

BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samplesPerChunk, uint32_t* mp3BufferSize,
                    HBE_STREAM* stream) {
  if (!config || !samplesPerChunk || !mp3BufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (config->dwConfig != BE_CONFIG_LAME || config->dwStructVersion < 1) return BE_ERR_INVALID_FORMAT;

  // Streams are opened one at a time: the library fills tables shared by all
  // its encoders when the first one is set up. Encoding on open streams runs
  // side by side, each stream on one thread.
  std::lock_guard<std::mutex> lock(streamsLock);
  lame_global_flags* gf = lame_init();
  if (!gf) return BE_ERR_NO_MORE_HANDLES;

  // Has to agree with LameMode: an unknown mode number becomes STEREO there and two channels here.
  const int channels = config->nMode == BE_MP3_MODE_MONO ? 1 : 2;
  lame_set_in_samplerate(gf, static_cast<int>(config->dwSampleRate));
  // Never resample silently: unless a rate is asked for, the MP3 keeps the input rate.
  lame_set_out_samplerate(
      gf, static_cast<int>(config->dwReSampleRate ? config->dwReSampleRate : config->dwSampleRate));
  lame_set_num_channels(gf, channels);
  lame_set_mode(gf, LameMode(config->nMode));
  lame_set_quality(gf, LameQuality(config->nPreset));
  lame_set_error_protection(gf, config->bCRC != 0);
  lame_set_copyright(gf, config->bCopyright != 0);
  lame_set_original(gf, config->bOriginal != 0);
  lame_set_extension(gf, config->bPrivate != 0);
  if (config->bEnableVBR) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_q(gf, config->nVBRQuality);
    lame_set_VBR_min_bitrate_kbps(gf, static_cast<int>(config->dwBitrate));
    lame_set_VBR_max_bitrate_kbps(gf, static_cast<int>(config->dwMaxBitrate));
    lame_set_bWriteVbrTag(gf, config->bWriteVBRHeader != 0);
  } else {
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, static_cast<int>(config->dwBitrate));
    lame_set_bWriteVbrTag(gf, 0);
  }
  // Empty callbacks keep LAME from printing its messages to stderr.
  lame_set_errorf(gf, [](const char*, va_list) {});
  lame_set_debugf(gf, [](const char*, va_list) {});
  lame_set_msgf(gf, [](const char*, va_list) {});

  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  }

  // A slot is taken last, once the encoder is ready, so a failure above leaves the table
  // unchanged. With all 64 in use the loop runs out and the new encoder is closed again.
  for (size_t i = 0; i < kMaxStreams; ++i) {
    if (streams[i].flags) continue;
    // Samples are counted over all channels: a frame of 1152 in stereo gives 2304, and a buffer of
    // 2304 * 5 / 4 + 7200 = 10080 bytes.
    const uint32_t samples = static_cast<uint32_t>(lame_get_framesize(gf)) * channels;
    streams[i].flags = gf;
    streams[i].channels = channels;
    // Worst case of one chunk: 1.25 bytes per sample plus the frame reserve.
    streams[i].mp3BufferSize = samples * 5 / 4 + 7200;
    *samplesPerChunk = samples;
    *mp3BufferSize = streams[i].mp3BufferSize;
    *stream = static_cast<HBE_STREAM>(i + 1);
    return BE_ERR_SUCCESSFUL;
  }
  lame_close(gf);
  return BE_ERR_NO_MORE_HANDLES;
}

BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t samples, const int16_t* pcm, uint8_t* mp3,
                     uint32_t* mp3Bytes) {
  Stream* s = FindStream(handle);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!mp3Bytes || (!pcm && samples) || !mp3) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *mp3Bytes = 0;
  int n;
  if (s->channels == 1) {
    n = lame_encode_buffer(s->flags, pcm, pcm, static_cast<int>(samples), mp3,
                           static_cast<int>(s->mp3BufferSize));
  } else {
    // LAME counts samples per channel here, so 2304 interleaved ones are passed as 1152.
    n = lame_encode_buffer_interleaved(s->flags, const_cast<short*>(pcm), static_cast<int>(samples / 2), mp3,
                                       static_cast<int>(s->mp3BufferSize));
  }
  if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *mp3Bytes = static_cast<uint32_t>(n);
  // Zero bytes is a success too: LAME holds samples back until it has a frame to give out.
  return BE_ERR_SUCCESSFUL;
}

// Drains what LAME still holds into mp3, which needs room for the full mp3BufferSize. The stream
// stays open, so beCloseStream must still follow, after an error as well.
BE_ERR beDeinitStream(HBE_STREAM handle, uint8_t* mp3, uint32_t* mp3Bytes) {
  Stream* s = FindStream(handle);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!mp3 || !mp3Bytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  const int n = lame_encode_flush(s->flags, mp3, static_cast<int>(s->mp3BufferSize));
  *mp3Bytes = n > 0 ? static_cast<uint32_t>(n) : 0;
  return n < 0 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM handle) {
  std::lock_guard<std::mutex> lock(streamsLock);
  // Looked up under the lock: a second close of the same handle finds the slot free and gets
  // BE_ERR_INVALID_HANDLE, provided no new stream has taken the slot meanwhile.
  Stream* s = FindStream(handle);
  if (!s) return BE_ERR_INVALID_HANDLE;
  lame_close(s->flags);
  *s = Stream{};
  return BE_ERR_SUCCESSFUL;
}

}  // namespace tovik
