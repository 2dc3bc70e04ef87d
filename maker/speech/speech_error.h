// Failures of the voice layer, each with a result code in the manner of the
// speech interfaces it stands in for (negative: failed).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tovik::sapi {

constexpr int32_t S_OK = 0;
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
// The voice layer cannot start: libespeak-ng or its data is missing.
constexpr int32_t SPERR_UNINITIALIZED = static_cast<int32_t>(0x80045001u);
// The audio device cannot be opened or written.
constexpr int32_t SPERR_AUDIO_STOPPED = static_cast<int32_t>(0x80045005u);
// No voice, or no such attribute of a voice.
constexpr int32_t SPERR_NOT_FOUND = static_cast<int32_t>(0x8004503Au);
// The file stream is not open.
constexpr int32_t SPERR_STREAM_CLOSED = static_cast<int32_t>(0x80045003u);

// A system error number as a result code.
inline int32_t ResultFromErrno(int error) {
  return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

class ESpeechError : public std::runtime_error {
 public:
  ESpeechError(int32_t code, const std::string& message) : std::runtime_error(message), Code(code) {}
  int32_t Code;
};

}  // namespace tovik::sapi
