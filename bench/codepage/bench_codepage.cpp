// Benchmark driver for Muldo's code pages, run by run.py.
//   bench_codepage detect FILE...           one line per file: the code page letter that the
//                                           TXT and HTML readers take (the UTF-8 test first:
//                                           "U" for a file they would read as Unicode)
//   bench_codepage convert FROM TO FILE     FILE (code page FROM, 1..5) converted the way
//                                           Muldo converts text (bytes -> UTF-16 -> cp866 ->
//                                           code page TO), written to standard output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/byte_input.h"
#include "input/codepage.h"
#include "input/codepage_detect.h"
#include "input/text_decoder.h"

using namespace muldo;

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "detect") == 0) {
    for (int i = 2; i < argc; ++i) {
      if (!OpenInput(argv[i])) {
        std::printf("?\n");
        continue;
      }
      if (DetectUnicodeInput() != ENC_CODEPAGE) {
        std::printf("U\n");
      } else {
        std::printf("%c\n", kCodePageLetters[DetectCodePage()]);
      }
      CloseInput();
    }
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "convert") == 0) {
    int from = std::atoi(argv[2]), to = std::atoi(argv[3]);
    if (from < WIN || from > ISO || to < WIN || to > ISO || !OpenInput(argv[4])) return 2;
    static char out[1 << 16];
    size_t n = 0;
    for (int b; (b = ReadByte()) != -1;) {
      for (const char* p = UnicodeToDos(CharToUnicode(static_cast<uint8_t>(b), from)); *p; ++p) {
        out[n++] = static_cast<char>(DosToCodePage(static_cast<uint8_t>(*p), to));
        if (n == sizeof out) {
          std::fwrite(out, 1, n, stdout);
          n = 0;
        }
      }
    }
    std::fwrite(out, 1, n, stdout);
    CloseInput();
    return 0;
  }
  std::fprintf(stderr, "usage: bench_codepage detect FILE... | convert FROM TO FILE\n");
  return 1;
}
