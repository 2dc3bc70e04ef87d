#include "ui/block_encoders.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include "lame/lame_coder.h"
#include "platform/process.h"
#include "platform/program_folder.h"

namespace tovik {

namespace {

// The encoders' nice value, above the voice's and the window's.
constexpr int kEncoderNice = 5;

void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);  // a file that is not there is no error
}

}  // namespace

struct TBlockEncoders::Task {
  TBlockJob job;
  std::unique_ptr<TLameCoder> coder;  // made on the main thread, used by one encoder
  TProgramStop stop;                  // ends the block's tagger
  std::atomic<bool> cancel{false};
  std::atomic<uint16_t> percent{0};
  bool finished = false;  // under lock_: outcome holds the report
  TBlockOutcome outcome;
};

TBlockEncoders::TBlockEncoders(int encoders, QObject* parent)
    : QObject(parent), encoders_(std::max(1, encoders)) {}

TBlockEncoders::~TBlockEncoders() {
  Abort();
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int TBlockEncoders::ForThisMachine() { return std::max(1, QThread::idealThreadCount() - 1); }

void TBlockEncoders::Add(const TLameCoder& settings, TBlockJob job) {
  auto task = std::make_shared<Task>();
  task->job = std::move(job);
  task->coder = std::make_unique<TLameCoder>();
  task->coder->Assign(settings);
  task->coder->HandleWindowMessages = false;  // the main thread's loop goes on by itself
  pending_.push_back(task);
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(task);
    // A thread for every block in hand, up to the number of encoders.
    if (static_cast<int>(threads_.size()) < encoders_ && queue_.size() + running_.size() > threads_.size())
      threads_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

int32_t TBlockEncoders::LowestBlock() const {
  int32_t lowest = 0;
  for (const auto& t : pending_)
    if (lowest == 0 || t->job.Number < lowest) lowest = t->job.Number;
  return lowest;
}

uint16_t TBlockEncoders::PercentOfLowest() const {
  const int32_t lowest = LowestBlock();
  for (const auto& t : pending_)
    if (t->job.Number == lowest) return t->percent.load();
  return 0;
}

std::vector<TBlockOutcome> TBlockEncoders::Abort() {
  std::deque<std::shared_ptr<Task>> dropped;
  {
    std::unique_lock<std::mutex> hold(lock_);
    dropped.swap(queue_);
    for (const auto& t : running_) {
      t->cancel = true;
      t->coder->Abort();
      t->stop.End();
    }
    // An encoder stops after its current chunk, a tagger within half a second.
    idle_.wait(hold, [this] { return running_.empty(); });
  }
  // No encoder took these: only their WAV files are there.
  for (const auto& t : dropped) RemoveFile(t->job.Base + ".wav");

  std::vector<TBlockOutcome> outcomes;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& t : pending_) {
      if (t->finished) {
        outcomes.push_back(t->outcome);
      } else {
        TBlockOutcome o;
        o.Job = t->job;
        o.Result = TBlockResult::Cancelled;
        outcomes.push_back(std::move(o));
      }
    }
  }
  pending_.clear();
  return outcomes;
}

void TBlockEncoders::Work() {
  // The voice is what the run waits for: the encoders give way to it (and
  // to the window) when the cores are busy.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kEncoderNice);
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      task = queue_.front();
      queue_.pop_front();
      running_.push_back(task);
    }
    TBlockOutcome outcome = Finish(task);
    {
      std::lock_guard<std::mutex> hold(lock_);
      task->outcome = std::move(outcome);
      task->finished = true;
      running_.erase(std::find(running_.begin(), running_.end(), task));
    }
    idle_.notify_all();
    QMetaObject::invokeMethod(
        this, [this, task] { Report(task); }, Qt::QueuedConnection);
  }
}

TBlockOutcome TBlockEncoders::Finish(const std::shared_ptr<Task>& held) {
  Task& task = *held;
  const std::string wav = task.job.Base + ".wav", mp3 = task.job.Base + ".mp3";
  TBlockOutcome o;
  o.Job = task.job;
  auto result = [&o](TBlockResult r, std::string detail = std::string(), int exitCode = 0) {
    o.Result = r;
    o.Detail = std::move(detail);
    o.ExitCode = exitCode;
    return o;
  };
  if (task.cancel) {
    RemoveFile(wav);
    return result(TBlockResult::Cancelled);
  }

  TLameCoder& coder = *task.coder;
  coder.InputFiles() = {wav};
  coder.OutputFiles = {mp3};
  bool ended = false;
  coder.OnEndProcess = [&ended](TLameCoder*) { ended = true; };
  uint16_t reported = 0xFFFF;
  const int32_t number = task.job.Number;
  const std::weak_ptr<Task> weak = held;
  coder.OnProgress = [this, &task, &reported, number, weak](TLameCoder* c, uint16_t percent) {
    task.percent = percent;
    if (task.cancel) {
      c->Abort();
    } else if (percent != reported) {
      reported = percent;
      QMetaObject::invokeMethod(
          this,
          [this, number, percent, weak] {
            // Only for a block still in hand (not one of a stopped run).
            const std::shared_ptr<Task> t = weak.lock();
            if (t && std::find(pending_.begin(), pending_.end(), t) != pending_.end() && OnProgress)
              OnProgress(number, percent);
          },
          Qt::QueuedConnection);
    }
  };
  try {
    coder.Encode();
  } catch (const EFCreateError& e) {
    return result(TBlockResult::CreateFailed, e.what());
  } catch (const std::exception& e) {
    RemoveFile(mp3);  // whatever part of it was written
    return result(TBlockResult::EncodeFailed, e.what());
  }
  if (!ended || task.cancel) {
    RemoveFile(wav);
    RemoveFile(mp3);
    return result(TBlockResult::Cancelled);
  }
  RemoveFile(wav);
  if (task.job.Tagger.empty()) return result(TBlockResult::Done);

  std::vector<std::string> tagger = task.job.Tagger;
  const std::string path = FindProgram(tagger[0]);
  if (path.empty()) {
    // Not found: name the place where it belongs, beside the program.
    const std::string expected =
        tagger[0].find('/') == std::string::npos ? ProgramFolder() + tagger[0] : tagger[0];
    return result(TBlockResult::TaggerNotStarted, expected);
  }
  tagger[0] = path;
  int exitCode = -1;
  const bool started = RunProgram(
      tagger, [&task] { return !task.cancel; }, &exitCode, std::string(), &task.stop);
  if (task.cancel) {
    RemoveFile(mp3);  // its tags may be half written
    return result(TBlockResult::Cancelled);
  }
  if (!started) return result(TBlockResult::TaggerNotStarted, path);
  if (exitCode != 0) return result(TBlockResult::TaggerFailed, path, exitCode);
  return result(TBlockResult::Done);
}

void TBlockEncoders::Report(const std::shared_ptr<Task>& task) {
  auto it = std::find(pending_.begin(), pending_.end(), task);
  if (it == pending_.end()) return;  // dropped by Abort
  pending_.erase(it);
  if (OnBlockDone) OnBlockDone(task->outcome);
}

}  // namespace tovik
