// Process-wide state of the run and its per-file reset.
#include "run_state.h"

#include <cstdlib>
#include <pthread.h>

#include "input/byte_input.h"
#include "readers/html_lexer.h"
#include "paragraph.h"
#include "readers/rtf_reader.h"
#include "input/text_decoder.h"

namespace muldo {

// A signal handler may write this type portably, and volatile makes each test in a polling loop
// read it afresh.
volatile std::sig_atomic_t StopRequested = 0;
volatile std::sig_atomic_t StopSignal = 0;
volatile std::sig_atomic_t StopCutConversion = 0;

StopShield::StopShield() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&stops, sig);
  ::pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

// Puts back the mask found at construction instead of unblocking the four signals, so an inner
// shield that ends leaves the outer one's block in force. Shields must therefore end in reverse
// order, on the thread that made them.
StopShield::~StopShield() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

uint8_t PictureSeen = 0;
uint8_t TableSeen = 0;
int UnresolvedJoinCount = 0;
uint8_t HtmlClosed = 1;
int FirstFootnote = 0;

std::string TempDir;
std::string InputPath;
std::string OutputPath;
std::string BakPath;

unsigned char* FormatBuffer = nullptr;

bool AllocateWorkBuffers() {
  FormatBuffer = static_cast<unsigned char*>(std::calloc(kWorkBufferSize, 1));
  return FormatBuffer != nullptr;
}

void FreeWorkBuffers() {
  std::free(FormatBuffer);
  // With the pointer null, a second call frees nothing.
  FormatBuffer = nullptr;
}

void ResetPerFileState(Document& mainDocument, Document& footnoteDocument) {
  mainDocument = Document{};
  footnoteDocument = Document{};
  PictureSeen = 0;
  TableSeen = 0;
  UnresolvedJoinCount = 0;
  HtmlClosed = 1;
  FirstFootnote = 0;
  CloseInput();
  StartDecoding(ENC_CODEPAGE);
  ResetLineBuilderForFile();
  // Must follow ResetLineBuilderForFile, which starts ParagraphStats afresh. Only the addresses
  // are kept, so both Documents must outlive their use through the statistics.
  ParagraphStats.mainDocument = &mainDocument;
  ParagraphStats.footnoteDocument = &footnoteDocument;
  ResetHtmlReaderForFile();
  ResetRtfReaderForFile();
}

}  // namespace muldo
