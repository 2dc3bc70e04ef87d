// The DOC reader: the office way and the own reader's text walk.
#include "readers/doc_reader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <unistd.h>

#include "readers/compound_file.h"
#include "console.h"
#include "options.h"
#include "readers/rtf_reader.h"
#include "run_state.h"

namespace muldo {

OfficeSession WordApp;

namespace {

// Followed by the office way's reason (OfficeFailureText) and a line end.
constexpr const char* kNotAvailable = "\n     ОШИБКА: Файл не доступен !";

// Parts of the document text, in the order Word stores them.
enum DocPart : int {
  PART_MAIN = 0,
  PART_FOOTNOTES = 1,
  PART_HEADERS = 2,
  PART_MACROS = 3,
  PART_ANNOTATIONS = 4,
  PART_ENDNOTES = 5,
  PART_TEXT_BOXES = 6,
  PART_HEADER_TEXT_BOXES = 7,
  PART_COUNT = 8,
};

bool IsDroppedPart(int part) {
  return part == PART_HEADERS || part == PART_MACROS || part == PART_ANNOTATIONS ||
         part == PART_HEADER_TEXT_BOXES;
}

// A unit of the document's text as it enters the line builder: units in the
// range of the in-text marks are text of the file (CJK ideographs among
// them), never a mark, and stand as U+FFFD, as in the TXT and HTML readers.
char16_t DocTextUnit(char16_t u) { return IsMark(u) ? char16_t{0xFFFD} : u; }

void AppendText(Document& doc, const char* bytes) {
  for (const char* p = bytes; *p; ++p) RtfAppendChar(doc, static_cast<unsigned char>(*p), LINE_TXT);
}

// The check before the office way: false, with the message printed, for a
// file that must not be handed to the office.
bool OfficeMayRead(const std::string& path) {
  // A Word file whose header says that it is password-protected: the office
  // would ask for the password that nobody can type here, so it is refused
  // with that reason. Any file the compound layer cannot open goes to the
  // office, which reads more kinds than the own reader.
  Docfile docfile;
  const int opened = docfile.OpenCompound(path);
  if (opened == DOCFILE_ENCRYPTED ||
      (opened == DOCFILE_OK && WordStreamIsEncrypted(docfile.wordStream.get(), docfile.wordStreamSize))) {
    ConsoleWrite("\n     ОШИБКА: " + std::string(kPasswordProtectedText) + "\n");
    return false;
  }
  return true;
}

}  // namespace

void WalkDocText(const Docfile& d, Document& doc) {
  const uint32_t counts[PART_COUNT] = {d.ccpText, d.ccpFtn, d.ccpHdd,  d.ccpMcr,
                                       d.ccpAtn,  d.ccpEdn, d.ccpTxbx, d.ccpHdrTxbx};
  // Fields nest: a field may stand in the code or in the result of another.
  // An open field is in its code (dropped) or in its result (shown, but for
  // the page number a PAGE field gives); text shows only where no open field
  // hides it. Fields do not reach from one part of the text into another.
  struct OpenField {
    enum : uint8_t { CODE, RESULT, PAGE_RESULT } state = CODE;
    int codeLength = 0;
    char16_t code[5] = {};
  };
  std::vector<OpenField> fields;
  size_t hidingFields = 0;  // open fields in their code or in a PAGE result
  auto beginField = [&]() {
    fields.emplace_back();
    ++hidingFields;
  };
  auto endField = [&]() {
    if (fields.back().state != OpenField::RESULT) --hidingFields;
    fields.pop_back();
  };
  bool dropping = false;
  int objectCounter = 0;
  char16_t previous = 0;

  RtfFootnoteDepth = 0;
  ImageCounter = 0;
  ClearCurrentLine();

  int part = PART_MAIN;
  uint32_t left = counts[PART_MAIN];
  // Moves to the next part that holds text; false when none is left.
  auto enterNextPart = [&]() {
    do ++part;
    while (part < PART_COUNT && counts[part] == 0);
    if (part >= PART_COUNT) return false;
    left = counts[part];
    fields.clear();
    hidingFields = 0;
    RtfFootnoteDepth = 0;
    if (part == PART_FOOTNOTES || part == PART_ENDNOTES) {
      RtfAppendChar(doc, u'\n', LINE_TXT);  // ends the main text's last line
      RtfFootnoteDepth = 1;
    }
    return true;
  };

  // The paragraph that unit k belongs to (d.paragraphs is in text order) and
  // whether k is its first unit.
  size_t paragraph = 0;
  bool paragraphStart = true;

  bool active = left > 0 || enterNextPart();
  for (uint32_t k = 0; active && k < d.textCount; ++k) {
    const char16_t u = d.text[k];
    while (paragraph < d.paragraphs.size() && d.paragraphs[paragraph].end < k) ++paragraph;
    const DocParagraph* props =
        paragraph < d.paragraphs.size() && d.paragraphs[paragraph].known ? &d.paragraphs[paragraph] : nullptr;
    // A list item begins with its number or bullet, and its paragraph is
    // kept apart from the lines around it as the document has it.
    if (paragraphStart && props && !props->label.empty() && hidingFields == 0 && !dropping &&
        !IsDroppedPart(part)) {
      Line.LineFlags |= ABZ_LIST_ITEM;
      for (char16_t c : props->label) RtfAppendChar(doc, DocTextUnit(c), LINE_TXT);
    }
    paragraphStart = u == 13 || u == 7;
    if (hidingFields > 0) {
      if (u == 4) dropping = false;
      OpenField& field = fields.back();
      if (u == 19) {
        beginField();
      } else if (u == 21) {
        endField();
      } else if (field.state == OpenField::CODE) {
        if (u == 20) {
          // The separator ends the code and starts the result.
          const char16_t* c = field.code;
          const bool page =
              field.codeLength == 5 && c[0] == u'P' && c[1] == u'A' && c[2] == u'G' && c[3] == u'E' && c[4] == u' ';
          field.state = page ? OpenField::PAGE_RESULT : OpenField::RESULT;
          if (!page) --hidingFields;
        } else if (field.codeLength < 5) {
          field.code[field.codeLength++] = u;
        }
      }
    } else if (dropping) {
      if (u == 4) dropping = false;
    } else if (!IsDroppedPart(part)) {
      switch (u) {
        case 0: break;
        case 1:
        case 8:
          PictureSeen = 1;
          if (ConvertOptions.pictureInfo) {
            RtfAppendChar(doc, u'\n', LINE_TXT);
            Line.PendingEmptyLines = 2;
            char placeholder[32];
            if (u == 1)
              std::snprintf(placeholder, sizeof placeholder, "[Image%03d]\n\n\n", ++ImageCounter);
            else
              std::snprintf(placeholder, sizeof placeholder, "[Object%03d]\n\n\n", ++objectCounter);
            AppendText(doc, placeholder);
          } else {
            Line.PendingEmptyLines = 1;
          }
          break;
        case 2: RtfAppendChar(doc, MARK_FOOTNOTE, LINE_STRUCTURED); break;
        case 3: dropping = true; break;
        case 4: dropping = false; break;
        case 7:
          // A cell end, or the row end after the last cell, which ends the
          // line without a mark of its own, so a row of two cells reads
          // "A # B #". The paragraph properties tell the row end; where they
          // are not known, a second mark in a row is taken for it.
          if (props ? props->rowEnd : previous == 7) {
            RtfAppendChar(doc, u'\n', LINE_TXT);
            break;
          }
          if (ConvertOptions.outputToFile || ConvertOptions.tableMarks) {
            // An empty cell follows the blank after the mark before it.
            AppendText(doc, previous == 7 ? "#" : " #");
            TableSeen = 1;
          }
          RtfAppendChar(doc, u' ', LINE_TXT);
          break;
        case 11:
        case 13:
        case 14: RtfAppendChar(doc, u'\n', LINE_TXT); break;
        case 12:
          RtfAppendChar(doc, u'\n', LINE_TXT);
          RtfAppendChar(doc, u'\n', LINE_TXT);
          break;
        case 19: beginField(); break;
        case 20: break;
        case 21:
          if (!fields.empty()) endField();  // the end of a field's shown result
          break;
        case 30: RtfAppendChar(doc, u'-', LINE_TXT); break;
        case 31: RtfAppendChar(doc, 0x00AD, LINE_TXT); break;
        default: RtfAppendChar(doc, DocTextUnit(u), LINE_TXT); break;
      }
    }
    if (--left == 0) active = enterNextPart();
    previous = u;
  }

  // The footnotes and endnotes follow the main text; its last line is ended
  // later by the paragraph joining.
  if (ParagraphStats.footnoteDocument && ParagraphStats.footnoteDocument != &doc) {
    const std::vector<Abzac>& notes = ParagraphStats.footnoteDocument->paragraphs;
    doc.paragraphs.insert(doc.paragraphs.end(), notes.begin(), notes.end());
  }
}

std::string ConvertDocWithWord(const std::string& path) {
  if (WordApp.program.empty() && !OfficeStart(WordApp, TempDir)) return "";
  // In the session's folder, which a killed run's watchdog removes.
  const std::string temporary = OfficeTemporaryFile(WordApp);
  if (temporary.empty()) return "";
  if (!OfficeConvertToRtf(WordApp, path, temporary)) {
    std::remove(temporary.c_str());
    return "";
  }
  return temporary;
}

void QuitWord() { OfficeEnd(WordApp); }

int ReadDoc(const std::string& path, Document& mainDocument) {
  if (!ConvertOptions.noWord && !OfficeMayRead(path)) return 0;

  if (!ConvertOptions.noWord) {
    const std::string rtf = ConvertDocWithWord(path);
    if (rtf.empty()) {
      ConsoleWrite(std::string(kNotAvailable) + " " + OfficeFailureText(WordApp) + "\n");
      return 0;
    }
    const int result = ReadRtf(rtf, mainDocument);
    std::remove(rtf.c_str());
    return result;
  }

  Docfile docfile;
  const int code = docfile.Open(path);
  if (code != DOCFILE_OK) {
    ConsoleWrite("\n     ОШИБКА: " + DocfileErrorText(code));
    return 0;
  }
  WalkDocText(docfile, mainDocument);
  return 1;
}

}  // namespace muldo
