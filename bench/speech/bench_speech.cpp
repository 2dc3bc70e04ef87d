// Speaks a UTF-8 text into one WAV file with TSpeech, as the audiobook maker
// does, and prints the time it took and the length of the speech.
//   bench_speech text.txt out.wav [whole|paragraphs] [16k]
// whole:      the text as one spoken text (what `espeak-ng -f` reads)
// paragraphs: one spoken text per line, each with the markup formatter's
//             pause and voice tags in front (what a block of the pipeline does)
// 16k:        a 16000 Hz file (resampled), as for a voice whose name holds "16"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/cp1251.h"
#include "speech/speech.h"

using namespace tovik;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_speech text.txt out.wav [whole|paragraphs] [16k]\n");
    return 2;
  }
  bool paragraphs = false, rate16 = false;
  for (int i = 3; i < argc; ++i) {
    paragraphs = paragraphs || std::strcmp(argv[i], "paragraphs") == 0;
    rate16 = rate16 || std::strcmp(argv[i], "16k") == 0;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string cp1251 = Utf8ToCp1251(text);

  TSpeech speech;
  speech.SelectVoice(0);
  speech.SetRate(0);
  if (rate16) {
    speech.SampleRate = 16000;
    speech.FileStream->SetFormatType(sapi::SAFT16kHz16BitMono);
  }
  speech.OpenWaveFile(argv[2]);
  auto t0 = std::chrono::steady_clock::now();
  if (paragraphs) {
    const std::string tags =
        " <SILENCE MSEC = \"300\"/>  <PITCH ABSMIDDLE = \"0\"/>  "
        "<VOLUME LEVEL = \"100\"/>  <RATE ABSSPEED = \"0\"/> ";
    std::istringstream lines(cp1251);
    std::string line;
    while (std::getline(lines, line))
      if (line.find_first_not_of(" \t\r") != std::string::npos) speech.Speak(tags + line + " ");
  } else {
    speech.Speak(cp1251);
  }
  speech.CloseWaveFile();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  uint64_t samples = speech.FileStream->SamplesWritten();
  double audio = double(samples) / speech.SampleRate;
  std::printf("%.3f s for %.1f s of speech (%.0f x real time, %.0f characters/s)\n", seconds, audio,
              audio / seconds, text.size() / 2.0 / seconds);
  return 0;
}
