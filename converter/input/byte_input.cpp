// Buffered byte input over the one InputFile of the run.
#include "input/byte_input.h"

#include <sys/stat.h>

#include <cstdio>

#include "console.h"

namespace muldo {

uint8_t ReadBuffer[kReadBufferSize];
ByteInputState ByteInput;

namespace {

std::FILE* InputFile = nullptr;
std::size_t& BufferFill = ByteInput.fill;
std::size_t& BufferPos = ByteInput.pos;
int PushBackStack[kPushBackMax];
int& PushBackCount = ByteInput.pushBackCount;

void ResetBuffers() {
  BufferFill = 0;
  BufferPos = 0;
  PushBackCount = 0;
}

}  // namespace

bool OpenInput(const std::string& path) {
  CloseInput();
  InputFile = std::fopen(path.c_str(), "rb");
  ResetBuffers();
  // A folder opens on Linux but reads nothing; it is no input file.
  struct stat st;
  if (InputFile && fstat(fileno(InputFile), &st) == 0 && S_ISDIR(st.st_mode)) CloseInput();
  return InputFile != nullptr;
}

bool OpenReaderInput(const std::string& path) {
  if (OpenInput(path)) return true;
  ConsoleWrite("\n     ОШИБКА: Файл не открывается !\n");
  return false;
}

void CloseInput() {
  if (InputFile) std::fclose(InputFile);
  InputFile = nullptr;
  ResetBuffers();
}

bool InputIsOpen() { return InputFile != nullptr; }

int ReadByteSlow() {
  if (PushBackCount > 0) return PushBackStack[--PushBackCount];
  if (BufferPos >= BufferFill) {
    BufferPos = 0;
    BufferFill = 0;
    if (!InputFile) return -1;
    // A read error ends the input like the end of the file; clearing the
    // flags lets a later call try again.
    BufferFill = std::fread(ReadBuffer, 1, kReadBufferSize, InputFile);
    if (BufferFill == 0) {
      std::clearerr(InputFile);
      return -1;
    }
  }
  return ReadBuffer[BufferPos++];
}

void UngetByte(int value) {
  if (PushBackCount < kPushBackMax) PushBackStack[PushBackCount++] = value;
}

void RewindInput() {
  if (InputFile) {
    std::fseek(InputFile, 0, SEEK_SET);
    std::clearerr(InputFile);
  }
  ResetBuffers();
}

}  // namespace muldo
