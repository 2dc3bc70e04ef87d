// TSpeech: Tovik's speech wrapper, the only part of the program that talks
// to the voice. It owns the voice, the wave-file stream and the voice list,
// and offers what the window and the block pipeline need: list and select a
// voice (which also fixes the WAV format and the MP3 sample rate), set the
// base rate, speak into a WAV file or through the speakers, speak a text
// with speech markup and wait for it, stop speaking, close the WAV file.
//
// Texts, voice names and paths are code page 1251 / the system's bytes as
// everywhere in Tovik; the conversion to UTF-16 happens here.
//
// Every operation throws sapi::ESpeechError (which carries the voice layer's
// result code and a message for the user) when the voice layer fails, except
// CloseWaveFile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "speech/voice.h"
#include "speech/wav_stream.h"

namespace tovik {

using TStringList = std::vector<std::string>;

class TSpeech {
 public:
  // Starts the voice and lists the voices.
  TSpeech();
  ~TSpeech();
  TSpeech(const TSpeech&) = delete;
  TSpeech& operator=(const TSpeech&) = delete;

  // ---- fields, in their order --------------------------------------
  int32_t VoiceIndex = 0;                          // selected voice; settings key Voice
  std::unique_ptr<sapi::SpVoice> SpVoice;          // speaks every text
  std::shared_ptr<sapi::SpFileStream> FileStream;  // the WAV output, reopened per block
  sapi::SpObjectTokens VoiceTokens;                // the installed voices
  TStringList VoiceNames;                          // their descriptions, code page 1251
  int32_t VoiceCount = 0;

  // The sample rate that the voice choice gives the WAV files and the MP3
  // writer; 22050 until a voice whose name holds "16" is selected.
  int32_t SampleRate = 22050;
  // Called by SelectVoice with that rate: the window points it at its MP3
  // writer (LameCoder's SampleRate).
  std::function<void(int32_t)> SetLameSampleRate;

  // ---- operations --------------------------------------------------
  void LoadVoices();
  void SelectVoice(int32_t index);
  void SetRate(int32_t rate);
  void OpenWaveFile(const std::string& path);
  void UseSpeakers();
  // False when a WAV file was open and could not be completed (a write
  // into it failed); it never throws.
  bool CloseWaveFile();
  // Speaks markup (code page 1251) and returns when the voice is idle.
  void Speak(std::string_view text);
  void StopSpeaking();

  // The rule of the voice choice: a voice whose name holds "16" anywhere
  // speaks at 16000 Hz, every other voice at 22050 Hz.
  static int32_t SampleRateForVoiceName(std::string_view name);
  // The envelope around every spoken text, code page 1251.
  static std::string Envelope(std::string_view text);
};

}  // namespace tovik
