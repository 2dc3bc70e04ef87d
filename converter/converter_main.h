// Muldo's main program: start-up, the argument loop and the conversion of one file.
#pragma once

namespace muldo {

constexpr double kConverterVersion = 2.03;

// The whole run; returns the exit code: 0 done (also when files failed or
// a stop request kept later files from being converted), 1 usage shown,
// 2 initialisation failed, 3 out of memory, 4 console output could not be
// written, 128 + the signal number when a stop request cut a conversion
// short (the office way at the first request, every way at the second,
// which ends the process at once).
int ConverterMain(int argc, char** argv);

// 0: the banner (six lines, the first empty); 1: the usage text (40 lines,
// the last without a line end).
void PrintBanner(int which);

// The handler of the stop requests SIGINT, SIGTERM, SIGQUIT and SIGHUP: the
// first prints the interruption texts and sets StopRequested; a second
// removes the output in progress and the office session and ends the
// process at once with 128 + the signal number.
void OnSignal(int signalNumber);

}  // namespace muldo
