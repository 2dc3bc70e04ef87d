// Encodes one WAV file to MP3 with TLameCoder, as the audiobook maker does.
//   bench_lame_coder in.wav out.mp3 kbit/s
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "lame/lame_coder.h"

using namespace tovik;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_lame_coder in.wav out.mp3 kbit/s\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  char header[44] = {};
  in.read(header, sizeof header);
  uint32_t rate;
  std::memcpy(&rate, header + 24, 4);

  tovik::TLameCoder coder;
  coder.SampleRate = rate;
  coder.Bitrate = static_cast<uint32_t>(std::atoi(argv[3]));
  coder.Quality = tovik::HIGH_QUALITY;
  coder.CRC = false;
  coder.SetMode(tovik::MONO);
  coder.InputFiles() = {argv[1]};
  coder.OutputFiles = {argv[2]};
  coder.Encode();
  return 0;
}
