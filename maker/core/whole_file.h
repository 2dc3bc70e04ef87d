// Reading and writing a file whole. Reading takes only a regular file;
// writing puts the new contents into a temporary file beside the old one,
// which then takes the old file's place in one step, so a failure (full
// disk, read-only folder) leaves the old file exactly as it was. The
// temporary file has no name until it is complete (O_TMPFILE) where the
// file system allows it, so a program killed during the write leaves no
// file behind; elsewhere it is a named ".<name>.XXXXXX" beside the old one.
#pragma once

#include <cstddef>
#include <string>

namespace tovik {

// Reads a regular file whole, as far as the size it had when opened. A pipe,
// a device or a folder in the file's place (through a link, too) is not
// read: the open does not wait for a writer, and a device that never ends is
// not read at all. False, and `data` empty, when the file cannot be read or
// is larger than maxBytes.
bool ReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes);

// The reason of a failed file operation for the user, in Russian, for the
// system's error numbers a user meets ("нет места на диске").
std::string SystemErrorText(int error);

// Replaces the file at `path` by `data`. A path that is a symbolic link
// replaces the file the link points to; an existing file keeps its
// permissions; one the user may not write is refused. False, with the system's reason in `error`, when the
// file cannot be written; the old file is then untouched.
bool ReplaceFileWhole(const std::string& path, const std::string& data, std::string& error);

}  // namespace tovik
