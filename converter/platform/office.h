// The office layer: Word documents are converted to RTF by LibreOffice
// (soffice) in headless mode, with a profile of its own that is thrown away
// at the end of the run, so that a user's settings are never touched.
#pragma once

#include <string>

namespace muldo {

// One office session of a run: the program found on PATH and the folder
// that holds the throw-away profile and the conversion's work folder.
struct OfficeSession {
  std::string program;     // full path of soffice
  std::string sessionDir;  // inside TempDir, ends without "/"
};

// The full path of an executable program named name, searched on PATH; empty
// when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts the session: finds soffice and makes the session folder inside
// tempDir (which ends in "/"). False when soffice is missing or the folder
// cannot be made.
bool OfficeStart(OfficeSession& session, const std::string& tempDir);

// Converts the document at inputPath to RTF and moves the result to
// outputPath (an existing file in the same file system as the session
// folder, which it replaces). False when soffice fails, times out or writes
// nothing. Standard input, output and error of soffice are /dev/null.
bool OfficeConvertToRtf(const OfficeSession& session, const std::string& inputPath, const std::string& outputPath);

// Removes the session folder with the profile; the session becomes empty.
void OfficeEnd(OfficeSession& session);

// Seconds a conversion may take before soffice is stopped: 300, or the
// value of MULDO_OFFICE_TIMEOUT when that is a positive number.
int OfficeTimeoutSeconds();

}  // namespace muldo
