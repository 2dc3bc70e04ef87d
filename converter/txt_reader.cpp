// The plain-text reader.
#include "txt_reader.h"

#include "byte_input.h"
#include "codepage.h"
#include "codepage_detect.h"
#include "console.h"
#include "options.h"

namespace muldo {

int ReadTxt(const std::string& path, Document& doc) {
  if (!OpenInput(path)) {
    ConsoleWrite("\n     ОШИБКА: Файл не открывается !\n");
    return 0;
  }
  int cp = ConvertOptions.inputCodePage;
  if (cp == CP_AUTO) {
    // The second rewind makes the loop below start at the first byte, wherever detection stopped.
    RewindInput();
    cp = DetectCodePage();
    RewindInput();
  }
  if (!ConvertOptions.quietMode) {
    ConsoleWrite(std::string("<") + kCodePageLetters[cp] + ">.");
  }
  Line.count = 0;
  Line.LastLineLoneHash = false;

  // The code page is fixed for the whole file, so each byte value is converted once and the loop
  // only looks it up.
  char16_t unicode[256];
  for (int b = 0; b < 256; ++b) unicode[b] = CharToUnicode(static_cast<uint8_t>(b), cp);

  // CR, LF and CR LF each end one line; LF CR ends two.
  int previous = -1;
  for (int b = ReadByte(); b >= 0; previous = b, b = ReadByte()) {
    if (b == 13) {
      EndLine(doc, LINE_TXT);
    } else if (b == 10) {
      if (previous != 13) EndLine(doc, LINE_TXT);
    } else {
      AppendChar(doc, unicode[b], LINE_TXT);
    }
  }
  // Ends a last line that has no line end of its own, which would otherwise stay in the builder.
  EndLine(doc, LINE_TXT);
  CloseInput();
  return 1;
}

}  // namespace muldo
