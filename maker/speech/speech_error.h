// Failures of the voice layer, each with a result code in the manner of the
// speech interfaces it stands in for (negative: failed).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/whole_file.h"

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

// Texts of the failures the user meets (UTF-8).
inline constexpr const char* kSpeakersFailed =
    "Не удаётся вывести звук: звуковое устройство не открывается или перестало работать. "
    "Проверьте, что звуковая система (PulseAudio) запущена и колонки подключены.";
inline constexpr const char* kWaveFileFailed = "Не удаётся записать звуковой файл";
inline constexpr const char* kNotSpoken = "Текст не удалось произнести.";

// A system error number as a result code.
inline int32_t ResultFromErrno(int error) {
  return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

// The system error number of a result made by ResultFromErrno, or 0.
inline int ErrnoOfResult(int32_t code) {
  return (static_cast<uint32_t>(code) & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(code & 0xFFFF) : 0;
}

// What a failed speaking means to the user (UTF-8).
inline std::string MessageOfResult(int32_t code) {
  if (code == SPERR_AUDIO_STOPPED) return kSpeakersFailed;
  if (code == SPERR_STREAM_CLOSED) return std::string(kWaveFileFailed) + ": файл закрыт.";
  if (const int error = ErrnoOfResult(code))
    return std::string(kWaveFileFailed) + ": " + SystemErrorText(error) + ".";
  return kNotSpoken;
}

class ESpeechError : public std::runtime_error {
 public:
  ESpeechError(int32_t code, const std::string& message) : std::runtime_error(message), Code(code) {}
  int32_t Code;
};

}  // namespace tovik::sapi
