// The plain-text reader.
#include "readers/txt_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "input/byte_input.h"
#include "input/codepage.h"
#include "input/text_decoder.h"

namespace muldo {

int ReadTxt(const std::string& path, Document& doc) {
  const std::optional<TextInput> input = OpenTextInput(path);
  if (!input) return 0;
  ClearCurrentLine();
  if (input->encoding != ENC_CODEPAGE) {
    ReadUnicodeLines(doc);
    StartDecoding(ENC_CODEPAGE);
    CloseInput();
    return 1;
  }

  char16_t unicode[256];
  // The character of each byte that AppendChar would simply store (neither a
  // line end, TAB, NUL nor a character that may be box drawing); 0 for the others.
  char16_t plain[256];
  for (int b = 0; b < 256; ++b) {
    const char16_t c = unicode[b] = CharToUnicode(static_cast<uint8_t>(b), input->codePage);
    plain[b] = (b != 13 && c > u'\n' && c != u'\t' && c < kNoBoxDrawingBelow) ? c : 0;
  }

  // CR, LF and CR LF each end one line; LF CR ends two.
  int previous = -1;
  for (int b = ReadByte(); b >= 0; previous = b, b = ReadByte()) {
    if (b == 13) {
      EndLine(doc, LINE_TXT);
    } else if (b == 10) {
      if (previous != 13) EndLine(doc, LINE_TXT);
    } else {
      AppendChar(doc, unicode[b], LINE_TXT);
      // The plain bytes after it in the buffer are stored in one loop; none
      // of them is a CR, so b still stands for the previous byte afterwards.
      if (ByteInput.pushBackCount != 0) continue;
      int count = Line.count;
      const std::size_t room =
          count < kLineBufferSize - 2 ? static_cast<std::size_t>(kLineBufferSize - 2 - count) : 0;
      const std::size_t stop = std::min(ByteInput.fill, ByteInput.pos + room);
      std::size_t pos = ByteInput.pos;
      for (char16_t c; pos < stop && (c = plain[ReadBuffer[pos]]) != 0; ++pos) Line.LineBuffer[count++] = c;
      ByteInput.pos = pos;
      Line.count = count;
    }
  }
  EndLine(doc, LINE_TXT);
  CloseInput();
  return 1;
}

}  // namespace muldo
