// The formatter's step order.
#include "format/format_document.h"

#include "format/format_headings.h"
#include "format/format_narrow.h"
#include "format/format_wrap.h"
#include "options.h"

namespace muldo {

int FormatDocument(Document& doc) {
  // 1. Narrowing to cp866, rule lines, footnote marks.
  NarrowParagraphs(doc);
  // 2. Runs of exactly two '-' become one.
  ShortenDoubleHyphens(doc);
  // 3. The joining's '^' marks, resolved against the document's own words.
  ResolveJoinMarks(doc);
  // 4. Headings: detection, empty lines around them, centring.
  if (ConvertOptions.detectHeadings) MarkHeadings(doc);
  // 5. Plays: speaker names letter-spaced, the ".pi" speaker list.
  if (ConvertOptions.playSpacing != 0) SpacePlaySpeakers(doc);
  // 6. Conversion to the output code page; byte 0x1F removed.
  ConvertToOutputCodePage(doc);
  // 7. Indentation inputs over the whole document.
  const IndentInputs inputs = ComputeIndentInputs(doc);
  // 8. Indentation, wrapping, alignment and justification.
  if (ConvertOptions.formatText) LayoutParagraphs(doc, inputs);
  // 9. Non-breaking spaces become blanks.
  if (ConvertOptions.removeNbsp) ReplaceNbsp(doc);
  return 1;
}

}  // namespace muldo
