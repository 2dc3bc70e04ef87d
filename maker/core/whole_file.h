// Writing a file whole: the new contents go to a temporary file beside it,
// which then takes the old file's place in one step. A failure (full disk,
// read-only folder) leaves the old file exactly as it was.
#pragma once

#include <string>

// Replaces the file at `path` by `data`. A path that is a symbolic link
// replaces the file the link points to; an existing file keeps its
// permissions; one the user may not write is refused. False, with the system's reason in `error`, when the file
// cannot be written; the old file is then untouched.
bool ReplaceFileWhole(const std::string& path, const std::string& data, std::string& error);
