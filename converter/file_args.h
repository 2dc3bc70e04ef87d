// File arguments: paths, masks with wildcards and the shorthand names
// "t", "d" and "h", expanded into a queue of paths.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace muldo {

using FileQueue = std::deque<std::string>;

// Why an argument that names an existing entry itself gives no file.
enum class SkippedFile {
  kNone,      // the argument was taken, or it is a mask, a folder or nothing
  kLockName,  // a name beginning with "~" or with "$" as its second character
  kPipe,      // a named pipe (FIFO)
  kDevice,    // a character or block device
  kSocket,    // a socket
};

// Appends to the queue every file that the argument names, searching the
// argument's folder and, with recurseDirs, its subfolders breadth-first. The
// result says why an argument that names an existing entry was passed over
// (files found through a mask are passed over silently).
SkippedFile ExpandFileArgument(FileQueue& queue, const std::string& argument);

// The reason for the console: a short Russian text.
const char* SkippedFileReason(SkippedFile why);

// Wildcard match of a name against a mask ("*", "?", "[...]"), ASCII letters
// compared without regard to case; "*.*" also matches a name without a dot and
// a mask ending in "." matches a name without an extension.
bool MatchMask(std::string_view mask, std::string_view name);

// 0 when the two strings are equal after upper-casing the ASCII letters.
int CompareNoCase(std::string_view a, std::string_view b);
// Upper-cases the ASCII letters a to z in place; every other byte stays.
void UpperCaseInPlace(std::string& s);

}  // namespace muldo
