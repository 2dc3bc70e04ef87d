// Process-wide state of one Muldo run and the per-file report values.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

namespace muldo {

struct Document;

extern volatile std::sig_atomic_t StopRequested;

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

// Resets everything that belongs to one input file before it is read: the two
// Documents, the report values above, the line builder's per-file state and the
// statistics, which then refer to the file's two Documents.
void ResetPerFileState(Document& mainDocument, Document& footnoteDocument);

}  // namespace muldo
