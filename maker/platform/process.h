// Child processes: started from argument vectors (fork and exec), never
// through a shell.
//
// A program named without a "/" is searched for in the given program
// folder first (Tovik's own folder when none is given), then on PATH.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {

// Called while a child runs: handles the waiting window events and returns
// false when the application is terminating (the wait then stops).
using TProcessMessages = std::function<bool()>;

// Full path of the program to start, or empty when none is found.
// programFolder empty: ProgramFolder(), the executable's folder.
std::string FindProgram(const std::string& name, const std::string& programFolder = std::string());

class TProgramStop;

// Starts argv (argv[0] is the program, searched as above), writes input
// and one byte 26 to its standard input, and collects everything it writes
// to standard output until it closes it. Its standard error goes to
// /dev/null. The child leads a process group of its own and is killed when
// the calling thread ends (with Tovik, however Tovik ends): call it from
// the main thread. False (output empty) when it cannot be started. While
// the child runs, the waiting window messages are handled every 50 ms, a
// request to close a window among them, all but the user's input, which
// waits until the capture is over. When `stop` is ended meanwhile (a
// handler run during the wait may end it), the child and the programs it
// started are ended as RunProgram ends them and the capture returns at
// once (true, with the output so far).
bool RunAndCapture(const std::vector<std::string>& argv, const std::string& input, std::string& output,
                   const std::string& programFolder = std::string(), TProgramStop* stop = nullptr);

// Lets any thread end the program that RunProgram or RunAndCapture waits
// for.
class TProgramStop {
 public:
  // Ends the program being waited for, together with the programs it has
  // started, and every program started with this stop from now on; the
  // wait then returns.
  void End();
  bool Ended() const;

 private:
  friend bool RunProgram(const std::vector<std::string>&, const TProcessMessages&, int*, const std::string&,
                         TProgramStop*);
  friend bool RunAndCapture(const std::vector<std::string>&, const std::string&, std::string&,
                            const std::string&, TProgramStop*);
  // The running program's process group, which End signals from now on;
  // true when the stop has been ended already.
  bool Attach(pid_t group);
  void Detach();
  mutable std::mutex lock_;
  pid_t group_ = 0;  // the running program's process group, 0 for none
  bool ended_ = false;
};

// Starts argv with its standard streams on /dev/null, in a process group of
// its own, and waits for its end, calling processMessages between waits of
// up to 100 ms (none given: the window messages that are waiting, until the
// application goes down). When processMessages returns false or `stop` is
// ended, the program and the programs it started are ended (SIGTERM, then
// SIGKILL after half a second) before this returns. False when it cannot be
// started. exitCode (when given) receives the exit status, or -1 when the
// child was killed or the wait was given up.
bool RunProgram(const std::vector<std::string>& argv,
                const TProcessMessages& processMessages = TProcessMessages(), int* exitCode = nullptr,
                const std::string& programFolder = std::string(), TProgramStop* stop = nullptr);

}  // namespace tovik
