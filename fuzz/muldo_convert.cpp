/*
 * Runs one input file through reading, joining, formatting and writing inside the harness process,
 * with the result thrown away. StartMuldoRun prepares the state shared by all conversions, and
 * ConvertMuldoFile then resets the per-file part of it at each call. ConvertMuldoBytes first puts
 * the bytes in the scratch file, because the readers take a path.
 */
#include "muldo_convert.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "readers/doc_reader.h"
#include "input/format_detect.h"
#include "format/format_document.h"
#include "fuzz_input_file.h"
#include "readers/html_reader.h"
#include "joining.h"
#include "options.h"
#include "paragraph.h"
#include "readers/rtf_reader.h"
#include "run_state.h"
#include "spell_engine.h"
#include "readers/txt_reader.h"
#include "format/writer.h"

namespace fuzzing {

namespace {

std::FILE* NullOutput() {
  static std::FILE* out = std::fopen("/dev/null", "wb");
  if (!out) std::abort();
  return out;
}

}  // namespace

void ResetMuldoOptions() {
  muldo::ConvertOptions.quietMode = 1;
  muldo::SetDefaultOptions(muldo::ConvertOptions);
  // Set after the defaults, so that they cannot overwrite it.
  muldo::ConvertOptions.noWord = 1;
}

void StartMuldoRun() {
  SilenceStandardOutput();
  muldo::CreateSpellers();
  muldo::SetConsoleCodeSet(muldo::kConsoleUtf8);
  if (!muldo::AllocateWorkBuffers()) std::abort();
  muldo::RunSpellSelfTest();
  muldo::TempDir = ScratchFolder();
  ResetMuldoOptions();
}

void ConvertMuldoFile(const std::string& path, int format) {
  muldo::InputPath = path;
  muldo::Document mainDocument, footnoteDocument;
  muldo::ResetPerFileState(mainDocument, footnoteDocument);
  if (format == muldo::FORMAT_DETECT) format = muldo::DetectFormat(path);
  int read = 0;
  switch (format) {
    case muldo::FORMAT_TXT: read = muldo::ReadTxt(path, mainDocument); break;
    case muldo::FORMAT_RTF: read = muldo::ReadRtf(path, mainDocument); break;
    case muldo::FORMAT_DOC: read = muldo::ReadDoc(path, mainDocument); break;
    case muldo::FORMAT_HTM: read = muldo::ReadHtml(path, mainDocument); break;
    default: break;
  }
  // A reader's 0, or a format without a case above, skips joining, formatting and writing.
  if (read != 0) {
    muldo::JoinLines(mainDocument);
    muldo::FormatDocument(mainDocument);
    muldo::OutputStream out;
    out.file = NullOutput();
    muldo::WriteParagraphs(out, mainDocument);
    muldo::WriteEol(out, 1);
    std::fflush(out.file);
  }
  // Both documents are locals of this function; clearing the shared pointers keeps them from
  // dangling after the return.
  muldo::ParagraphStats.mainDocument = nullptr;
  muldo::ParagraphStats.footnoteDocument = nullptr;
}

void ConvertMuldoBytes(const uint8_t* data, std::size_t size, const std::string& extension, int format) {
  ConvertMuldoFile(WriteInputFile(data, size, extension), format);
}

}  // namespace fuzzing
