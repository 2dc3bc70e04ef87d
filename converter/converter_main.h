// Muldo's main program: start-up, the argument loop and the conversion of one file.
#pragma once

namespace muldo {

constexpr double kConverterVersion = 2.03;

// The whole run; returns the exit code: 0 done (also when files failed),
// 1 usage shown, 2 initialisation failed, 3 out of memory, 4 console output
// could not be written.
int ConverterMain(int argc, char** argv);

// 0: the banner (six lines, the first empty); 1: the usage text (40 lines,
// the last without a line end).
void PrintBanner(int which);

// The interruption handler for SIGINT, SIGTERM and SIGQUIT.
void OnSignal(int signalNumber);

}  // namespace muldo
