// Buffered byte input shared by the TXT, RTF and HTML readers and the
// code-page detection: one input file at a time, a push-back stack and a rewind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace muldo {

// The shared 32 KB work buffer: the byte input's buffer while a file is read,
// also the scratch of the format detection, the joining and the formatter.
constexpr std::size_t kReadBufferSize = 32768;
extern uint8_t ReadBuffer[kReadBufferSize];

constexpr int kPushBackMax = 256;

// Opens path (binary) as the InputFile, closing any file open before, and
// empties the buffer and the push-back stack. False when it cannot be opened.
bool OpenInput(const std::string& path);
// OpenInput for a reader: when the file cannot be opened, the error message
// "ОШИБКА: Файл не открывается !" is printed and false returned.
bool OpenReaderInput(const std::string& path);
// Closes the InputFile (nothing when none is open); the buffered bytes are dropped.
void CloseInput();
// True while an InputFile is open.
bool InputIsOpen();

// Position in ReadBuffer and the push-back count, kept here so that the common
// case of ReadByte costs an array access.
struct ByteInputState {
  std::size_t fill = 0;
  std::size_t pos = 0;
  int pushBackCount = 0;
};
extern ByteInputState ByteInput;

// ReadByte when the buffer is used up or values are pushed back.
int ReadByteSlow();

// Next input value: the top of the push-back stack, else the next byte (0..255),
// refilling the buffer from the file; -1 at the end or on a read error (again on
// every later call).
inline int ReadByte() {
  if (ByteInput.pushBackCount == 0 && ByteInput.pos < ByteInput.fill) return ReadBuffer[ByteInput.pos++];
  return ReadByteSlow();
}
// Pushes value back; beyond 256 pending values it is dropped.
void UngetByte(int value);
// Seeks the open file to its start and empties the buffer and the push-back stack.
void RewindInput();

}  // namespace muldo
