// The program folder: the folder of the running executable, where Tovik keeps
// "Tovik.ini", "Tovik.lng" and "Tovik.dic" and finds its helper programs.
#pragma once

#include <string>

namespace tovik {

// The folder of the executable (read from /proc/self/exe), with a trailing
// "/". The path is the system's own bytes (UTF-8).
std::string ProgramFolder();

// Lets a test run the program against a folder of its own. An empty folder
// name goes back to the executable's folder. A trailing "/" is added.
void SetProgramFolderForTesting(const std::string& folder);

}  // namespace tovik
