// The proper-names button against the proper-name search it runs, in one run.
//
//   bench_propers <book: the converter's output, code page 1251> [kilobytes] [dictionary entries]
//
// The window (offscreen) gets a dictionary of made-up names (50,000 by
// default) and the book, repeated or cut to the size asked for (300 KB by
// default), split into its blocks as a load does. Then, on the same blocks:
// TTextProcessor::FindPropers alone, and the proper-names button
// (FlatSpeedButtonPropersClick: the search, a look-up in the dictionary for
// every name found and the new entries added to the list).
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "ui/form_main.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A capitalised made-up word of code page 1251 letters.
std::string MadeUpName(std::mt19937& random) {
  std::uniform_int_distribution<int> length(4, 10), letter(0, 31);
  std::string name(1, static_cast<char>(0xC0 + letter(random)));
  for (int i = length(random); i > 1; --i) name += static_cast<char>(0xE0 + letter(random));
  return name;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_propers <book, code page 1251> [kilobytes] [entries]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path book = fs::absolute(argv[1]);
  const std::size_t bytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300) * 1024;
  const int entries = argc > 3 ? std::atoi(argv[3]) : 50000;

  std::ifstream in(book, std::ios::binary);
  const std::string piece((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (piece.empty()) {
    std::fprintf(stderr, "cannot read %s\n", book.c_str());
    return 1;
  }
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);

  const fs::path program = fs::temp_directory_path() / ("tovik_bench_propers_" + std::to_string(::getpid()));
  fs::remove_all(program);
  fs::create_directories(program);
  SetProgramFolderForTesting(program.string());
  SetMessageRecorder(
      [](const TMessage& m) { std::fprintf(stderr, "message: %s\n", m.Text.toUtf8().constData()); });
  {
    std::mt19937 random(1);
    std::ofstream dic(program / "Tovik.dic", std::ios::binary);
    for (int i = 0; i < entries; ++i) {
      const std::string name = MadeUpName(random);
      dic << name << "=" << name << "\r\n";
    }
  }

  // A window without a speech set-up of its own gets one here, as the
  // pipeline benchmark does, so that its set-up goes on to the dictionary.
  std::unique_ptr<TSpeech> ownSpeech;
  TFormMain::SetupStepHook = [&](int step) {
    if (step == 13 && FormMain->Speech == nullptr) {
      ownSpeech = std::make_unique<TSpeech>();
      FormMain->Speech = ownSpeech.get();
      for (const std::string& name : ownSpeech->VoiceNames)
        FormMain->FlatComboBoxVoice->addItem(Cp1251ToQString(name));
    }
  };
  FormMain = new TFormMain();
  FormMain->show();
  QApplication::processEvents();
  TFormMain* f = FormMain;
  if (TextProcessor == nullptr || f->ListBoxDic->count() != entries) {
    std::fprintf(stderr, "the window did not load the dictionary\n");
    return 1;
  }
  TextProcessor->Lines = SplitLines(text);
  TextProcessor->TextLength = static_cast<int32_t>(text.size());
  f->UpdateBlocks();

  TextProcessor->FindPropers(nullptr);  // once before the timing: both timed runs start warm
  auto start = std::chrono::steady_clock::now();
  const std::size_t names = TextProcessor->FindPropers(nullptr).size();
  const double search = Seconds(start);

  start = std::chrono::steady_clock::now();
  f->FlatSpeedButtonPropersClick();
  const double button = Seconds(start);
  const int added = f->ListBoxDic->count() - entries;

  std::printf("book: %s cut to %zu KB, %zu blocks; dictionary: %d entries\n", book.filename().c_str(),
              bytes / 1024, TextProcessor->Blocks.size(), entries);
  std::printf("FindPropers: %.3f s, %zu names\n", search, names);
  std::printf("proper-names button: %.3f s, %d entries added\n", button, added);
  std::printf("ratio, button / FindPropers: %.2f\n", button / search);

  delete FormMain;
  FormMain = nullptr;
  fs::remove_all(program);
  return 0;
}
