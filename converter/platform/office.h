// The office layer: Word documents are converted to RTF by LibreOffice
// (soffice) in headless mode, with a profile of Muldo's own, so that a user's
// settings are never touched. The profile is kept between runs in Muldo's
// cache folder, because LibreOffice starts twice on a new profile; a run
// that cannot have it to itself uses one that is thrown away at its end.
#pragma once

#include <string>

namespace muldo {

// One office session of a run: the program found on PATH, the folder that
// holds the conversion's work folder, and the profile in use.
struct OfficeSession {
  std::string program;     // full path of soffice
  std::string sessionDir;  // inside TempDir, ends without "/"
  std::string profileDir;  // the kept profile, or "profile" inside sessionDir
  int profileLock = -1;    // open lock file while the kept profile is in use
};

// The kept profile's folder: $XDG_CACHE_HOME/muldo/libreoffice, else
// $HOME/.cache/muldo/libreoffice; empty when neither names an absolute path.
std::string KeptOfficeProfileDir();

// The full path of an executable program named name, searched on PATH; empty
// when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts the session: finds soffice and makes the session folder inside
// tempDir (which ends in "/"). False when soffice is missing or the folder
// cannot be made.
bool OfficeStart(OfficeSession& session, const std::string& tempDir);

// Converts the document at inputPath to RTF and moves the result to
// outputPath (an existing file in the same file system as the session
// folder, which it replaces). False when soffice fails, times out, is ended
// by a stop request or writes nothing; a stop ends soffice and its children
// at once. Standard input, output and error of soffice are /dev/null.
bool OfficeConvertToRtf(const OfficeSession& session, const std::string& inputPath,
                        const std::string& outputPath);

// Removes the session folder (with a throw-away profile) and gives up the
// kept profile; the session becomes empty.
void OfficeEnd(OfficeSession& session);

// Seconds a conversion may take before soffice is stopped: 300, or the
// value of MULDO_OFFICE_TIMEOUT when that is a positive number.
int OfficeTimeoutSeconds();

}  // namespace muldo
