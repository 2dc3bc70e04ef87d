// Share of line-end seams that the converter restores exactly, on hard-wrapped,
// hyphenated versions of the corpus, with the spelling engine and without it.
//
//   dehyphenation_bench [muldo] [corpus folder] [held-out folder] [-misses N] [-options "-zaF ..."]
//
// The held-out folder holds books kept apart from every rule of the speller:
// its figure shows whether the rules hold on books they were not made on
// (its misses are not listed).
//
// For every text of the corpus, at widths 60 and 72, with indented and with
// blank-line-separated paragraphs, the text is wrapped and hyphenated, written
// in code page 1251, converted by muldo (console output, code page 1251) once
// as it stands and once with the spelling engine made unavailable
// (MULDO_SPELL_ENGINE set empty), and scored.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hard_wrap.h"

namespace fs = std::filesystem;
using namespace dehyphenation;

namespace {

// An empty category counts as 100 %, which also avoids dividing by zero. Writing 100.0 first makes
// the arithmetic floating point: 3 of 4 gives 75.0, not 0.
double Percent(std::size_t part, std::size_t whole) { return whole ? 100.0 * part / whole : 100.0; }

struct FolderResult {
  SeamScore total[2];
  std::vector<Miss> misses[2];
  double seconds[2] = {0, 0};
};

const char* const kEngineNames[] = {"with the spelling engine", "without the spelling engine"};

// Wraps, converts and scores every text of a folder; prints a row per
// version and the totals. False when the folder has no texts or muldo
// cannot run.
bool RunFolder(const std::string& muldo, const std::string& corpus,
               const std::vector<std::string>& extraOptions, const Hyphenator& hyphenator,
               const fs::path& work, FolderResult& result) {
  std::vector<fs::path> texts;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.path().extension() == ".txt") texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  if (texts.empty()) {
    std::fprintf(stderr, "no texts in %s\n", corpus.c_str());
    return false;
  }
  std::printf("\n%s\n%-28s %5s %-8s %7s %7s | %-22s | %-22s\n", corpus.c_str(), "text", "width", "layout",
              "seams", "hyphen", "with engine: hyph / all", "without: hyph / all");
  SeamScore* total = result.total;
  std::vector<Miss>* misses = result.misses;
  double* seconds = result.seconds;
  for (const fs::path& t : texts) {
    const std::vector<std::string> paragraphs = ReadParagraphs(t.string());
    for (int width : {60, 72}) {
      for (Layout layout : {Layout::Indented, Layout::BlankLines}) {
        const WrappedText wrapped = HardWrap(paragraphs, width, layout, hyphenator);
        const std::string in = (work / "book.txt").string();
        std::ofstream(in, std::ios::binary) << Utf8ToCp1251(wrapped.text);
        SeamScore score[2];
        for (int engine = 0; engine < 2; ++engine) {
          auto t0 = std::chrono::steady_clock::now();
          std::string converted;
          if (!Convert(muldo, in, engine == 0, extraOptions, converted)) {
            std::fprintf(stderr, "cannot run %s\n", muldo.c_str());
            return false;
          }
          seconds[engine] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
          score[engine] = Score(wrapped, converted, &misses[engine]);
          total[engine].Add(score[engine]);
        }
        std::printf("%-28s %5d %-8s %7zu %7zu | %8.2f%% / %8.3f%% | %8.2f%% / %8.3f%%\n",
                    t.filename().string().c_str(), width, layout == Layout::Indented ? "indented" : "blank",
                    score[0].AllSeams(), score[0].HyphenSeams(),
                    Percent(score[0].HyphenRestored(), score[0].HyphenSeams()),
                    Percent(score[0].AllRestored(), score[0].AllSeams()),
                    Percent(score[1].HyphenRestored(), score[1].HyphenSeams()),
                    Percent(score[1].AllRestored(), score[1].AllSeams()));
      }
    }
  }
  return true;
}

void PrintTotals(const char* title, const FolderResult& r) {
  std::printf("\n%s\n", title);
  for (int e = 0; e < 2; ++e) {
    const SeamScore& s = r.total[e];
    std::printf(
        "%-28s all seams %zu/%zu = %.3f%%; hyphen seams %zu/%zu = %.2f%% "
        "(breaks %zu/%zu = %.2f%%, own hyphens %zu/%zu = %.2f%%); %.1f s of conversion\n",
        kEngineNames[e], s.AllRestored(), s.AllSeams(), Percent(s.AllRestored(), s.AllSeams()),
        s.HyphenRestored(), s.HyphenSeams(), Percent(s.HyphenRestored(), s.HyphenSeams()), s.restored[1],
        s.seams[1], Percent(s.restored[1], s.seams[1]), s.restored[2], s.seams[2],
        Percent(s.restored[2], s.seams[2]), r.seconds[e]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string muldo = "build/muldo";
  std::string corpus = "testdata/corpus";
  std::size_t showMisses = 0;
  std::vector<std::string> extraOptions;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-misses" && i + 1 < argc) {
      showMisses = std::stoul(argv[++i]);
    } else if (a == "-options" && i + 1 < argc) {
      std::istringstream words(argv[++i]);
      for (std::string w; words >> w;) extraOptions.push_back(w);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 0) muldo = positional[0];
  if (positional.size() > 1) corpus = positional[1];

  Hyphenator hyphenator;
  if (!hyphenator.Loaded()) {
    std::fprintf(stderr, "cannot load the hyphenation patterns\n");
    return 2;
  }
  std::string heldOut = positional.size() > 2 ? positional[2] : std::string();
  const fs::path work = fs::temp_directory_path() / ("dehyphenation_bench_" + std::to_string(getpid()));
  fs::create_directories(work);
  FolderResult tuned, held;
  bool ok = RunFolder(muldo, corpus, extraOptions, hyphenator, work, tuned);
  if (ok && !heldOut.empty()) ok = RunFolder(muldo, heldOut, extraOptions, hyphenator, work, held);
  fs::remove_all(work);
  if (!ok) return 2;

  PrintTotals(("Corpus " + corpus + ":").c_str(), tuned);
  if (!heldOut.empty()) PrintTotals(("Held out " + heldOut + ":").c_str(), held);
  const std::vector<Miss>* misses = tuned.misses;
  const char* const* names = kEngineNames;
  const char* kinds[] = {"space", "break", "own hyphen"};
  for (int e = 0; e < 2 && showMisses; ++e) {
    std::printf("\nSeams not restored %s (first %zu):\n", names[e], showMisses);
    for (std::size_t i = 0; i < misses[e].size() && i < showMisses; ++i)
      std::printf("  %-10s %-30s -> %s\n", kinds[static_cast<int>(misses[e][i].kind)],
                  misses[e][i].expected.c_str(), misses[e][i].found.c_str());
  }
  return 0;
}
