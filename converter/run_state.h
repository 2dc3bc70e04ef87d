// Process-wide state of one Muldo run, the per-file report values, and the
// per-file reset of every module.
//
// The map of Muldo's mutable state: the module that owns each variable and
// when it starts afresh ("(.cpp)": file-local in the module's source).
//   file: belongs to one input file; ResetPerFileState resets it, or the
//         main program and the writer set it anew for each file.
//   run:  set up once (or by an option argument) and kept from file to file.
//   use:  scratch or a cache that its one user sets up for itself.
//
//   module             variable                            lifetime, reset by
//   run_state          StopRequested, StopSignal,          run (the stop requests)
//                      StopCutConversion
//                      PictureSeen, TableSeen,             file: here; set by the
//                      UnresolvedJoinCount, HtmlClosed,     readers, the joining,
//                      FirstFootnote                        the formatter, the writer
//                      InputPath, OutputPath, BakPath      file: set anew
//                      TempDir, FormatBuffer               run
//   options            ConvertOptions                      run (option arguments)
//   console            consoleCodeSet (.cpp)               run
//   converter_main     the interruption texts (.cpp)       run
//   byte_input         ReadBuffer, ByteInput,              file: CloseInput (OpenInput
//                      InputFile, PushBackStack (.cpp)      and RewindInput empty it too)
//   text_decoder       InputEncoding; the pending unit     file: StartDecoding(ENC_CODEPAGE);
//                      and the UTF-8 queue (.cpp)           the text readers start it
//                                                           through OpenTextInput
//   codepage_detect    TrigramTotals, TrigramErrors        use (DetectCodePage)
//   codepage           DosResult (.cpp)                    use
//   paragraph          Line, PAP, ParagraphStats           file: ResetLineBuilderForFile;
//                                                           every reader clears the line
//   html_lexer         Html                                file: ResetHtmlReaderForFile,
//   html_tags          HtmlTags                             also at the entry of ReadHtml
//   rtf_reader         R (.cpp), ImageCounter,             file: ResetRtfReaderForFile,
//                      RtfFootnoteDepth                     also at the entry of ReadRtf;
//                                                           the DOC reader's walk sets
//                                                           the last two too
//   doc_reader         WordApp                             run (QuitWord at the end)
//   spell_engine       RussianSpeller, EnglishSpeller,     run (CreateSpellers,
//                      RussianHyphenCheck,                  RunSpellSelfTest)
//                      EnglishHyphenCheck
//   joining            SpellScratch (.cpp)                 use
//   format_narrow      FoundWords                          use (each formatter pass)
//
// The readers reset their own module at their entry as well, since the DOC
// reader reads through the RTF reader and the tests call readers on their own.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

namespace muldo {

struct Document;

// Set by the first stop request (SIGINT, SIGTERM, SIGQUIT, SIGHUP); the loops
// over arguments, files, option characters and folders test it.
extern volatile std::sig_atomic_t StopRequested;
// The signal of the first stop request; 0 while there was none.
extern volatile std::sig_atomic_t StopSignal;
// Set when a stop request ended a conversion before its output was written
// (the office way ends LibreOffice at the first request): the run then does
// not end as a success.
extern volatile std::sig_atomic_t StopCutConversion;

// While one exists, no stop request is taken in the calling thread (one
// that comes meanwhile is taken when the last shield ends): a step that
// creates a temporary file or folder and records it for the clean-up of a
// second request, or that puts a finished output in place, is done whole or
// not at all. Nests; cheap enough for a few calls per file.
class StopShield {
 public:
  StopShield();
  ~StopShield();
  StopShield(const StopShield&) = delete;
  StopShield& operator=(const StopShield&) = delete;

 private:
  sigset_t saved_;
};

// Per-file report values, reset before each file.
extern uint8_t PictureSeen;
extern uint8_t TableSeen;
extern int UnresolvedJoinCount;
extern uint8_t HtmlClosed;
extern int FirstFootnote;

// Temporary folder with a trailing "/".
extern std::string TempDir;

// The file being converted, its output name and its backup name.
extern std::string InputPath;
extern std::string OutputPath;
extern std::string BakPath;

// The formatter's line-building buffer, allocated once at start-up
// (kWorkBufferSize bytes); the byte input keeps its own read buffer.
constexpr int kWorkBufferSize = 32768;
extern unsigned char* FormatBuffer;

// Allocates the work buffer; false when memory is short.
bool AllocateWorkBuffers();
void FreeWorkBuffers();

// Resets everything that belongs to one input file before it is read (the
// "file" rows of the map above): the two Documents, the report values, the
// byte input, the text decoder, the line builder and the statistics, which
// then refer to the file's two Documents, and the HTML and RTF readers.
void ResetPerFileState(Document& mainDocument, Document& footnoteDocument);

}  // namespace muldo
