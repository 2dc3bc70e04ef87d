// The Windows code pages of RTF and Word text, over the tables of
// ansi_codepages.inc.
#include "input/ansi_codepages.h"

#include "input/codepage.h"

namespace muldo {

namespace {

struct AnsiRow {
  int codePage;
  char16_t units[128];
};

#include "input/ansi_codepages.inc"

}  // namespace

const char16_t* AnsiCodePageRow(int codePage) {
  if (codePage == 1251) return ByteToUnicode[WIN];
  for (const AnsiRow& row : kAnsiRows) {
    if (row.codePage == codePage) return row.units;
  }
  return nullptr;
}

int CharsetCodePage(int charset) {
  switch (charset) {
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

}  // namespace muldo
