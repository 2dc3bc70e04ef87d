// TBlockEncoders: the MP3 encoders of a run, each on a thread of its own.
// The voice hands every spoken block's WAV file over and goes on with the
// next block; a free encoder turns the WAV file into the block's MP3 file,
// deletes the WAV file and runs the ID3 tagger on the MP3 file. What became
// of each block is reported on the main thread, one report per block.
//
// Every encoder has a TLameCoder of its own, set up like the window's, so
// the encoders share no loop state.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovik {

class TLameCoder;

// One block handed to the encoders.
struct TBlockJob {
  int32_t Number = 0;               // the block's number
  std::string Base;                 // its files' path without the extension
  std::vector<std::string> Tagger;  // the tagger's command line; empty: no tags
};

enum class TBlockResult {
  Done,              // the MP3 file is written (and tagged); the WAV file is gone
  Cancelled,         // stopped before it was done; its unfinished files are removed
  CreateFailed,      // the MP3 file could not be created; the WAV file stays
  EncodeFailed,      // another failure of the encoding (Detail: its message)
  TaggerNotStarted,  // the tagger could not be started (Detail: its path)
  TaggerFailed,      // the tagger ended with an error (ExitCode; -1: killed)
};

struct TBlockOutcome {
  TBlockJob Job;
  TBlockResult Result = TBlockResult::Done;
  std::string Detail;
  int ExitCode = 0;
};

class TBlockEncoders : public QObject {
  Q_OBJECT

 public:
  // `encoders` threads at most (at least one), started when the first
  // block is handed over.
  explicit TBlockEncoders(int encoders, QObject* parent = nullptr);
  ~TBlockEncoders() override;  // stops everything as Abort does

  // Encoders for this machine: every core but the one the voice speaks on.
  static int ForThisMachine();
  int Encoders() const { return encoders_; }

  // Hands a block over; its coder takes the encoder settings of `settings`.
  void Add(const TLameCoder& settings, TBlockJob job);
  // Blocks handed over whose report has not been given yet (main thread).
  int Count() const { return static_cast<int>(pending_.size()); }
  // The lowest of their block numbers (0 for none) and how far its
  // encoding is, in percent.
  int32_t LowestBlock() const;
  uint16_t PercentOfLowest() const;

  // Stops every encoding and every tagger at once and drops the blocks that
  // no encoder has taken yet. Returns once no encoder holds a file any more,
  // with the report of every block not reported yet; no report of them
  // follows.
  std::vector<TBlockOutcome> Abort();

  // Main thread: the report of a block, and the progress of its encoding.
  std::function<void(const TBlockOutcome&)> OnBlockDone;
  std::function<void(int32_t number, uint16_t percent)> OnProgress;

 private:
  struct Task;
  void Work();                                              // an encoder thread's loop
  TBlockOutcome Finish(const std::shared_ptr<Task>& task);  // encodes and tags one block
  void Report(const std::shared_ptr<Task>& task);           // main thread

  const int encoders_;
  mutable std::mutex lock_;
  std::condition_variable wake_;  // a block was handed over, or the end
  std::condition_variable idle_;  // an encoder let go of its block
  std::deque<std::shared_ptr<Task>> queue_;
  std::vector<std::shared_ptr<Task>> running_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<Task>> pending_;  // main thread only: handed over, not reported
};

}  // namespace tovik
