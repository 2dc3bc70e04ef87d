// Start-up cost and speller cost of muldo against its peers.
//
//   startup_bench [muldo] [runs]
//
// 1. A small file (a few lines of Russian text, code page 1251): the median
//    wall time of muldo converting it, against iconv and catdoc reading it,
//    each run as a child process with its output thrown away.
// 2. A crafted file of many distinct long pseudo-words broken at line ends,
//    each seam a question for the speller: muldo's time and throughput with
//    the speller and with it made unavailable (MULDO_SPELL_ENGINE empty).
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs argv with stdout and stderr on /dev/null; seconds of wall time, or
// -1 when it could not be started or failed.
double Run(const std::vector<std::string>& argv, bool withoutSpeller = false) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (withoutSpeller) setenv("MULDO_SPELL_ENGINE", "", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) != 127 ? s : -1;
}

double Median(const std::vector<std::string>& argv, int runs, bool withoutSpeller = false) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double t = Run(argv, withoutSpeller);
    if (t < 0) return -1;
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// cp1251 bytes of a few Russian letters, for the crafted words.
std::string PseudoWord(std::mt19937& random, int letters) {
  std::string w;
  for (int i = 0; i < letters; ++i) w += static_cast<char>(0xE0 + random() % 32);
  return w;
}

void Report(const char* name, double seconds, double baseline) {
  if (seconds < 0) {
    std::printf("  %-34s not available\n", name);
    return;
  }
  std::printf("  %-34s %8.4f s", name, seconds);
  if (baseline > 0) std::printf("   muldo takes %.1f times as long", baseline / seconds);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string muldo = argc > 1 ? argv[1] : "build/muldo";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  const fs::path work = fs::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
  fs::create_directories(work);

  // "Мороз и солнце; день чудесный!" and a second line, in code page 1251.
  const std::string small = (work / "small.txt").string();
  std::ofstream(small, std::ios::binary) << "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; "
                                            "\xE4\xE5\xED\xFC \xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9!\r\n"
                                            "\xC5\xF9\xE5 \xF2\xFB \xE4\xF0\xE5\xEC\xEB\xE5\xF8\xFC, "
                                            "\xE4\xF0\xF3\xE3 \xEF\xF0\xE5\xEB\xE5\xF1\xF2\xED\xFB\xE9.\r\n";
  const double m = Median({muldo, "-ZN", "-iW", "-oW", "-wC", small}, runs);
  std::printf("A small file (%zu bytes), median of %d runs:\n",
              static_cast<std::size_t>(fs::file_size(small)), runs);
  Report("muldo -ZN -iW -oW -wC", m, 0);
  Report("muldo, speller unavailable", Median({muldo, "-ZN", "-iW", "-oW", "-wC", small}, runs, true), 0);
  Report("iconv -f CP1251 -t UTF-8", Median({"iconv", "-f", "CP1251", "-t", "UTF-8", small}, runs), m);
  Report("catdoc -d utf-8", Median({"catdoc", "-d", "utf-8", small}, runs), m);

  // Seams that each ask the speller about a word it has never seen.
  std::mt19937 random(12345);
  const std::string crafted = (work / "crafted.txt").string();
  {
    std::ofstream out(crafted, std::ios::binary);
    for (int i = 0; i < 20000; ++i)
      out << PseudoWord(random, 6) << ' ' << PseudoWord(random, 12 + i % 20) << "-\r\n";
    out << PseudoWord(random, 10) << "\r\n";
  }
  const double kb = static_cast<double>(fs::file_size(crafted)) / 1024.0;
  const int craftedRuns = std::max(1, runs / 7);
  const double with = Median({muldo, "-ZN", "-iW", "-oW", "-wC", "-zaF", crafted}, craftedRuns);
  const double without = Median({muldo, "-ZN", "-iW", "-oW", "-wC", "-zaF", crafted}, craftedRuns, true);
  std::printf("\nA crafted file (%.0f KB, 20000 seams between distinct pseudo-words), median of %d runs:\n",
              kb, craftedRuns);
  if (with > 0) std::printf("  %-34s %8.3f s  %8.0f KB/s\n", "muldo with the speller", with, kb / with);
  if (without > 0)
    std::printf("  %-34s %8.3f s  %8.0f KB/s\n", "muldo, speller unavailable", without, kb / without);
  fs::remove_all(work);
  return 0;
}
