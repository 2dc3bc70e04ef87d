// Muldo's main program.
#include "converter_main.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console.h"
#include "readers/doc_reader.h"
#include "file_args.h"
#include "input/format_detect.h"
#include "format/format_document.h"
#include "readers/html_reader.h"
#include "joining.h"
#include "options.h"
#include "paragraph.h"
#include "platform/office.h"
#include "readers/rtf_reader.h"
#include "run_state.h"
#include "spell_engine.h"
#include "readers/txt_reader.h"
#include "format/writer.h"

namespace muldo {

namespace {

// Runs a conversion from the command line to the written text. ConverterMain sets up the spellers,
// console, signal handlers and work buffers, then walks the arguments in order: options change
// ConvertOptions, and other arguments expand to a queue of files. ConvertFile takes each one
// through reading, line joining, formatting and writing, with InputPath, OutputPath and the
// per-file flags shared as globals. A signal only sets StopRequested, which the loops test between
// files. The run ends through EndRun, which releases what start-up created.
constexpr std::string_view kBannerRule = "-----------------------------------------------------------";  // 59

const char* const kUsageLines[] = {
    "",
    "  Входные форматы: TXT, DOC, RTF, HTM",
    "  Кодировки: WIN, DOS, KOI, MAC, ISO",
    "  Выходные форматы: CON, TXT",
    "",
    "  Обработка TXT, RTF, HTM без внешних программ.",
    "  Обработка DOC при помощи LibreOffice или своим чтением (zw).",
    "",
    "Запуск: muldo [ [-опции] файлы ]",
    "",
    "        файлы - имена файлов или маски файлов",
    "",
    "        опции:",
    "",
    "  aX  - абзацный отступ X пробелов {5}",
    "  b   - удалять созданные BAK файлы {off}",
    "  c   - всегда центровать найденные главы и др. {off}",
    "  d   - установить параметры по умолчанию",
    "  eX  - конец строки X выходного текста (0/1/2) {2 - 13+10}",
    "  f   - форматировать текст {on}",
    "  iX  - входная кодировка X TXT/HTM (A/W/D/K/M/I) {A - AUTO}",
    "  k   - обрабатывать файлы в подкаталогах {off}",
    "  nX  - ограничить числом X количество пустых строк {2}",
    "  oX  - выходная кодировка X CON/TXT (W/D/K/M/I) {D - DOS}",
    "  rX  - правая граница по позиции X {76}",
    "  vX  - формат X входного файла (A/T/H/R/D) {A - AUTO}",
    "  wX  - формат X выходного файла (C/T) {T - TXT}",
    "",
    "        дополнительные опции:",
    "",
    "  zaX - тип абзаца X входного текста (A/F/P) {A - AUTO}",
    "  zb  - вывод символа \"#\" инф. о таблицах в консоль {on}",
    "  zg  - форматировать псевдографику DOS/KOI/ISO {off}",
    "  zi  - вывод информации о картинках в DOC/RTF {on}",
    "  zpX - разрядка пробелами X слов в начале строки (пьесы) {0 - off}",
    "  zr  - убирать разрядку пустыми строками {on}",
    "  zsX - тип сносок X выходного файла (P/E) {P - послеабзацные}",
    "  zt  - вывод <title> HTM файлов {off}",
    "  zu  - удалять неразрывные пробелы перед сохранением {off}",
    "  zw  - преобразовывать DOC файлы без LibreOffice (своим чтением) {off}",
};

constexpr std::string_view kNoMemory = "\n     ОШИБКА: Нет свободной памяти !\n";
constexpr std::string_view kNoHtmlEnd = "\n     ПРЕДУПРЕЖДЕНИЕ: Нет закрывающего тэга </html> !";

// Interruption texts, encoded for the terminal before the handlers are installed.
PreparedText interruptedText;
PreparedText interruptedByUserText;
PreparedText finishingText;

bool Quiet() { return ConvertOptions.quietMode; }

// A status item: left out in quiet mode.
void Status(std::string_view utf8) {
  if (!Quiet()) ConsoleWrite(utf8);
}

// ---- stop requests ----
//
// SIGINT, SIGTERM, SIGQUIT and SIGHUP (those not ignored when the run
// starts) are stop requests. The first prints the interruption texts and
// sets StopRequested, and the file in progress is finished. A second one,
// also while the first is still printing, ends the run at once: it removes
// what the file in progress has written so far and the office session with
// its processes, and ends the process with 128 + the signal number. Steps
// that a StopShield guards are never cut in half: a request that comes
// meanwhile is taken right after them. Everything here is
// async-signal-safe: the handler may have interrupted the allocator.

std::atomic<int> stopRequests{0};

const PreparedText& InterruptionText(int signalNumber) {
  return signalNumber == SIGTERM || signalNumber == SIGHUP ? interruptedText : interruptedByUserText;
}

[[noreturn]] void EndAtOnce(int signalNumber) {
  DiscardOutputAtOnce();
  EndOfficeAtOnce();
  // The line once more, where the console takes it now; a console that
  // takes nothing keeps the run from ending no longer.
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0)
    ConsoleWritePrepared(InterruptionText(signalNumber));
  ::_exit(128 + signalNumber);
}

void InstallStopHandlers() {
  static_assert(std::atomic<int>::is_always_lock_free);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // A second request is taken inside the first one's handler too, which
    // may be waiting for a console that takes nothing.
    sa.sa_flags = SA_RESTART | SA_NODEFER;
    ::sigaction(sig, &sa, nullptr);
  }
}

// From here on no stop request is taken: the run ends as it is.
void IgnoreStopRequests() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&stops, sig);
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

// The status text, the reader of the file's format and the read's result.
bool ReadInput(Document& mainDocument) {
  Status("\nПреобразование ");
  Status(ConsolePathText(InputPath));
  const int format = ConvertOptions.inputFormat != 0 ? ConvertOptions.inputFormat : DetectFormat(InputPath);
  bool ok = false;
  switch (format) {
    case FORMAT_TXT:
      Status(" [TXT] ");
      ConsoleFlush();
      ok = ReadTxt(InputPath, mainDocument) != 0;
      break;
    case FORMAT_RTF:
      Status(" [RTF] <W>.");
      ConsoleFlush();
      ok = ReadRtf(InputPath, mainDocument) != 0;
      break;
    case FORMAT_DOC:
      Status(" [DOC] <W>.");
      ConsoleFlush();
      ok = ReadDoc(InputPath, mainDocument) != 0;
      break;
    case FORMAT_HTM:
      Status(" [HTM] ");
      ConsoleFlush();
      ok = ReadHtml(InputPath, mainDocument) != 0;
      break;
    default: ConsoleWrite(" [???]"); break;
  }
  ConsoleFlush();
  return ok;
}

void ConsoleRule() { ConsoleWriteRaw(std::string(static_cast<size_t>(ConvertOptions.rightMargin), '_')); }

// Converts InputPath: read, join, format, write.
void ConvertFile() {
  Document mainDocument, footnoteDocument;
  ResetPerFileState(mainDocument, footnoteDocument);
  if (!ReadInput(mainDocument)) return;  // nothing is written for a failed read

  Status(".");
  JoinLines(mainDocument);
  Status(".");
  FormatDocument(mainDocument);
  if (PictureSeen) Status(" #i");
  if (TableSeen) Status(" #t");
  if (UnresolvedJoinCount != 0) Status(" #^");
  if (HtmlClosed == 0) Status(kNoHtmlEnd);
  if (RtfBracesUnbalanced != 0) Status(kRtfBracesWarning);

  OutputPath = OutputPathFor(InputPath);
  if (ConvertOptions.outputToFile) {
    // The text is written whole under a temporary name and only then put in
    // place, so a failure leaves the input and an earlier output untouched.
    OutputFile file;
    if (file.Open(OutputPath, InputPath)) {
      WriteParagraphs(file.stream(), mainDocument);
      WriteEol(file.stream(), 1);
      if (file.Commit(InputPath)) return;
    }
    ConsoleWrite(OutputFailureMessage(ConsolePathText(OutputPath), file.error()));
    ConsoleFlush();
    return;
  }

  OutputStream out;
  out.file = stdout;
  out.console = true;
  Status("\n");
  ConsoleRule();
  ConsoleWriteRaw("\n\n");
  out.error = ConsoleError();  // a console that failed before takes no text
  WriteParagraphs(out, mainDocument);
  WriteEol(out, 1);
  if (out.error != 0) ConsoleOutputFailed(out.error);
  ConsoleRule();
  ConsoleWriteRaw("\n");
  ConsoleFlush();
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also guarantees that back() below has a character to
  // look at.
  std::string dir = (tmp && *tmp) ? tmp : "/tmp";
  // Users of TempDir append a file name directly: "/var/tmp" becomes "/var/tmp/", giving
  // "/var/tmp/zXXXXXX".
  if (dir.back() != '/') dir += '/';
  return dir;
}

// The process-wide objects that live for the whole run: the spelling engines
// (each loads its library and dictionaries when first asked).
void InitGlobals() { CreateSpellers(); }
void DoneGlobals() { DestroySpellers(); }

// End of the run: the final line end, buffers and process-wide objects
// freed. A run that a stop request cut a conversion short in ends with 128 +
// the signal number, one whose console output could not be written with 4.
int EndRun(int exitCode) {
  ConsoleWrite("\n");
  ConsoleFlush();
  QuitWord();
  FreeWorkBuffers();
  DoneGlobals();
  if (exitCode == 0 && StopCutConversion != 0) exitCode = 128 + (StopSignal != 0 ? StopSignal : SIGTERM);
  if (exitCode == 0 && ConsoleError() != 0) exitCode = 4;
  IgnoreStopRequests();
  return exitCode;
}

}  // namespace

void PrintBanner(int which) {
  if (which == 0) {
    char title[128];
    std::snprintf(title, sizeof title, "      Преобразование DOC/RTF/HTM/TXT в TXT (вер. %.2f)",
                  kConverterVersion);
    ConsoleWrite("\n");
    ConsoleWrite(kBannerRule);
    ConsoleWrite("\n");
    ConsoleWrite(title);
    ConsoleWrite("\n");
    ConsoleWrite("      Абзацы, переносы и кодировки русских книг");
    ConsoleWrite("\n");
    ConsoleWrite("      Консольная программа для Linux");
    ConsoleWrite("\n");
    ConsoleWrite(kBannerRule);
    ConsoleWrite("\n");
  } else {
    const size_t count = sizeof kUsageLines / sizeof kUsageLines[0];
    for (size_t i = 0; i < count; ++i) {
      ConsoleWrite(kUsageLines[i]);
      if (i + 1 < count) ConsoleWrite("\n");
    }
  }
}

void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  if (stopRequests.fetch_add(1) > 0) EndAtOnce(signalNumber);
  StopSignal = signalNumber;
  StopRequested = 1;
  ConsoleWritePrepared(InterruptionText(signalNumber));
  ConsoleWritePrepared(finishingText);
  errno = savedErrno;
}

int ConverterMain(int argc, char** argv) {
  GuardStandardFiles();
  InitGlobals();
  ConsoleInit();
  ConvertOptions.quietMode = argc > 1 && IsQuietArgument(argv[1]);
  if (!Quiet()) PrintBanner(0);

  StopRequested = 0;
  interruptedText = PrepareConsoleText("\n\nРабота программы прервана !\n");
  interruptedByUserText = PrepareConsoleText("\n\nРабота программы прервана пользователем!\n");
  finishingText = PrepareConsoleText("Завершение операции...\n");
  InstallStopHandlers();
  // A file-size limit then shows as a failed write of that output, which is
  // reported, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);

  if (!AllocateWorkBuffers()) {
    ConsoleWrite(kNoMemory);
    return EndRun(3);
  }
  if (argc < 2) {
    PrintBanner(1);
    return EndRun(1);
  }
  // Memory that runs out anywhere in the run ends it as the buffers' failure
  // does; the file in progress leaves no partial output behind (its writer
  // removes it while the stack unwinds).
  try {
    ScheduleSpellSelfTest();
    TempDir = TemporaryFolder();
    SetDefaultOptions(ConvertOptions);

    for (int i = 1; i < argc && StopRequested == 0; ++i) {
      const std::string argument = argv[i];
      if (IsOptionArgument(argument)) {
        ParseOptions(argument);
        continue;
      }
      FileQueue queue;
      const SkippedFile skipped = ExpandFileArgument(queue, argument);
      if (skipped != SkippedFile::kNone) {
        ConsoleWrite("\n     ОШИБКА: Файл " + ConsolePathText(argument) +
                     " пропущен: " + SkippedFileReason(skipped) + " !");
        ConsoleFlush();
      }
      while (StopRequested == 0 && !queue.empty()) {
        InputPath = std::move(queue.front());
        queue.pop_front();
        ConvertFile();
      }
    }
  } catch (const std::bad_alloc&) {
    ConsoleWrite(kNoMemory);
    return EndRun(3);
  }
  return EndRun(0);
}

}  // namespace muldo
