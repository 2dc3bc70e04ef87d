// Tovik's block pipeline against the espeak-ng and lame command lines on the
// same blocks, in one run.
//
//   bench_pipeline <build folder> <book, code page 1251> <work folder> [bit rate index] [jobs]
//
// Tovik: the window (offscreen) loads the book through muldo, then Start
// writes every block to MP3 (32 kbit/s by default) and tags it; the time is
// taken from Start to the end of the run. Meanwhile a timer asks the window's
// event loop every 10 ms; the longest wait for it shows how responsive the
// window stayed.
// Command lines: for the same block texts, `jobs` blocks at a time (the
// machine's core count by default), espeak-ng -v ru -w NNNN.wav -f NNNN.txt,
// then lame --cbr -q 2 -b 32 -m m (the settings of Tovik's MP3 writer) with
// the same tags, then the WAV file is removed.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cp1251.h"
#include "core/settings.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "ui/block_encoders.h"
#include "ui/form_main.h"
#include "ui/voice_thread.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

uintmax_t FolderBytes(const fs::path& dir) {
  uintmax_t n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".mp3") n += e.file_size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench_pipeline <build folder> <book> <work folder> [compression 0..4] [jobs]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path build = fs::absolute(argv[1]);
  const fs::path book = fs::absolute(argv[2]);
  const fs::path work = fs::absolute(argv[3]);
  const int compression = argc > 4 ? std::atoi(argv[4]) : 2;
  const unsigned bitrate =
      settings::BitrateForCompression(static_cast<settings::TCompression>(compression)).value_or(32);
  const int jobs = argc > 5 ? std::max(1, std::atoi(argv[5])) : QThread::idealThreadCount();
  fs::remove_all(work);
  const fs::path program = work / "program", out = work / "tovik", cli = work / "cli";
  for (const fs::path& d : {program, out, cli}) fs::create_directories(d);
  fs::create_symlink(build / "muldo", program / "muldo");
  fs::create_symlink(build / "id3", program / "id3");
  SetProgramFolderForTesting(program.string());
  int messages = 0;
  SetMessageRecorder([&](const TMessage& m) {
    ++messages;
    std::fprintf(stderr, "message: %s\n", m.Text.toUtf8().constData());
  });
  std::ofstream(program / "Tovik.ini", std::ios::binary)
      << "[Main]\r\nTextFileName=" << book.string() << "\r\nDestinationFolderName=" << out.string()
      << "\r\nCompression=" << compression << "\r\nID3=Y\r\nBlockLength=5\r\nSpeedRead=0\r\nSpeedDial=1\r\n"
      << "SpeedNote=0\r\nGainRead=100\r\nGainDial=100\r\nGainNote=90\r\n";

  // ---- Tovik ------------------------------------------------------------------
  std::unique_ptr<TSpeech> ownSpeech;
  TFormMain::SetupStepHook = [&](int step) {
    if (step == 13 && FormMain->Speech == nullptr) {  // a window without its own speech set-up
      ownSpeech = std::make_unique<TSpeech>();
      FormMain->Speech = ownSpeech.get();
      for (const std::string& name : ownSpeech->VoiceNames)
        FormMain->FlatComboBoxVoice->addItem(Cp1251ToQString(name));
    }
  };
  const auto loadStart = std::chrono::steady_clock::now();
  FormMain = new TFormMain();
  FormMain->show();
  QApplication::processEvents();
  const double load = Seconds(loadStart);
  TFormMain* f = FormMain;
  const std::vector<std::string> blocks = TextProcessor->Blocks;
  std::printf("book: %s, %zu bytes, %zu blocks of 5 minutes; voice: %s; loaded through muldo in %.2f s\n",
              book.filename().c_str(), static_cast<size_t>(fs::file_size(book)), blocks.size(),
              f->FlatComboBoxVoice->SelectedText().toUtf8().constData(), load);
  if (f->State != TRunState::Ready || blocks.empty()) {
    std::fprintf(stderr, "the book did not load\n");
    return 1;
  }

  qint64 longestWait = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longestWait = std::max(longestWait, sinceTick.restart() - 10); });
  const auto runStart = std::chrono::steady_clock::now();
  f->FlatSpeedButtonPlay->click();
  sinceTick.start();
  ticker.start(10);
  while (f->State == TRunState::Working || TVoiceThread::Pending() > 0) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::usleep(200);
  }
  const double tovik = Seconds(runStart);
  const int encoders = f->Encoders->Encoders();
  ticker.stop();
  const fs::path bookFolder = out / (book.filename().string() + ".Tovik");
  const uintmax_t tovikBytes = FolderBytes(bookFolder);
  delete FormMain;
  FormMain = nullptr;
  ownSpeech.reset();

  // ---- the command lines ----------------------------------------------------------
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "%04zu", i + 1);
    std::ofstream(cli / (std::string(name) + ".txt"), std::ios::binary) << Cp1251ToUtf8(blocks[i]);
  }
  const auto cliStart = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < jobs; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < blocks.size(); i = next++) {
        char name[24];
        std::snprintf(name, sizeof name, "%04zu", i + 1);
        const std::string base = (cli / name).string();
        RunProgram({"espeak-ng", "-v", "ru", "-w", base + ".wav", "-f", base + ".txt"}, [] { return true; });
        RunProgram({"lame",
                    "--quiet",
                    "--cbr",
                    "-q",
                    "2",
                    "-b",
                    std::to_string(bitrate),
                    "-m",
                    "m",
                    "--tt",
                    name,
                    "--ta",
                    "Tovik",
                    "--tl",
                    book.filename().string(),
                    "--tn",
                    name,
                    "--tg",
                    "Audio Book",
                    "--tc",
                    "Created with Tovik",
                    base + ".wav",
                    base + ".mp3"},
                   [] { return true; });
        fs::remove(base + ".wav");
      }
    });
  }
  for (std::thread& t : workers) t.join();
  const double commandLines = Seconds(cliStart);
  const uintmax_t cliBytes = FolderBytes(cli);

  std::printf("Tovik pipeline (Start to end of run):      %7.2f s, %ju bytes of MP3, %d encoders\n", tovik,
              tovikBytes, encoders);
  std::printf("espeak-ng + lame, %2d blocks at a time:     %7.2f s, %ju bytes of MP3\n", jobs, commandLines,
              cliBytes);
  std::printf("Tovik / command lines: %.2f\n", tovik / commandLines);
  std::printf("longest wait of the window's event loop during the run: %lld ms\n",
              static_cast<long long>(longestWait));
  if (messages > 0) std::printf("%d messages were shown\n", messages);
  return 0;
}
