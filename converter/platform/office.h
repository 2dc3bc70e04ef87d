// The office layer: Word documents are converted to RTF by LibreOffice
// (soffice) in headless mode, with a profile of Muldo's own, so that a user's
// settings are never touched. The profile is kept between runs in Muldo's
// cache folder, because LibreOffice starts twice on a new profile; a run
// that cannot have it to itself uses one that is thrown away at its end.
//
// Everything LibreOffice leaves lives in the session folder: the work folder
// of each document, the RTF it wrote, its own temporary files (its TMPDIR
// is the folder "tmp" in there) and a throw-away profile. A small watchdog
// process outlives Muldo just long enough to end every process of the
// session and remove the folder when Muldo dies without ending the session
// itself (kill -9, a crash); it knows them by that TMPDIR.
#pragma once

#include <sys/types.h>

#include <string>

namespace muldo {

// Why the office way gave no RTF.
enum class OfficeFailure {
  kNone,         // converted
  kNotFound,     // no soffice on PATH
  kNotStarted,   // soffice could not be started (failureDetail: errno)
  kNoWorkFiles,  // the session folder or a work file could not be made (errno)
  kTimedOut,     // soffice ran too long and was ended (the seconds)
  kInterrupted,  // a stop request ended soffice
  kFailed,       // soffice ended with an error (its exit code, or minus the signal; 0: it wrote no RTF)
};

// One office session of a run: the program found on PATH, the folder that
// holds the conversion's work folder, and the profile in use.
struct OfficeSession {
  std::string program;                           // full path of soffice
  std::string sessionDir;                        // inside TempDir, ends without "/"
  std::string profileDir;                        // the kept profile, or "profile" inside sessionDir
  int profileLock = -1;                          // open lock file while the kept profile is in use
  pid_t watchdog = -1;                           // the watchdog process, or -1
  int watchdogPipe = -1;                         // its pipe: the watchdog acts when the pipe closes
  OfficeFailure failure = OfficeFailure::kNone;  // of the last start or conversion
  int failureDetail = 0;                         // see OfficeFailure
};

// The kept profile's folder: $XDG_CACHE_HOME/muldo/libreoffice, else
// $HOME/.cache/muldo/libreoffice; empty when neither names an absolute path.
std::string KeptOfficeProfileDir();

// The full path of an executable program named name, searched on PATH; empty
// when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts the session: finds soffice, makes the session folder inside
// tempDir (which ends in "/") and starts the watchdog. False (failure set)
// when soffice is missing or the folder cannot be made.
bool OfficeStart(OfficeSession& session, const std::string& tempDir);

// A new empty file with the prefix "z" in the session folder, for the RTF of
// one document; empty (failure set) when it cannot be made.
std::string OfficeTemporaryFile(OfficeSession& session);

// Converts the document at inputPath to RTF and moves the result to
// outputPath (an existing file in the same file system as the session
// folder, which it replaces). False (failure set) when soffice fails, times
// out, is ended by a stop request or writes nothing; a stop ends soffice and
// its children at once. Standard input, output and error of soffice are
// /dev/null; its TMPDIR is inside the session folder.
bool OfficeConvertToRtf(OfficeSession& session, const std::string& inputPath, const std::string& outputPath);

// Why the session's last start or conversion failed, as a Russian sentence
// for the end of the failure message; empty when it did not fail.
std::string OfficeFailureText(const OfficeSession& session);

// Removes the session folder (with a throw-away profile), ends the watchdog
// and gives up the kept profile; the session becomes empty.
void OfficeEnd(OfficeSession& session);

// For the clean-up of a second stop request, in its signal handler: ends
// every process of the session that is running, removes the session folder
// and waits for the watchdog. Async-signal-safe.
void EndOfficeAtOnce();

// Seconds a conversion may take before soffice is stopped: 300, or the
// value of MULDO_OFFICE_TIMEOUT when that is a positive number.
int OfficeTimeoutSeconds();

}  // namespace muldo
