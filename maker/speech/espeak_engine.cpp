#include "speech/espeak_engine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <espeak-ng/speak_lib.h>

#include <string>

#include "core/whole_file.h"
#include "speech/speech_error.h"

namespace tovik::sapi {

namespace {

// The sink of the synthesis in progress; set and cleared under the lock.
const EspeakSink* ActiveSink = nullptr;
// Set once the sink returns false. Synthesize reads it afterwards to tell a stop from a normal end
// or an error.
bool SinkStopped = false;

int SynthCallback(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav == nullptr || count <= 0 || ActiveSink == nullptr) return SinkStopped ? 1 : 0;
  if (SinkStopped) return 1;
  if (!(*ActiveSink)(reinterpret_cast<const int16_t*>(wav), static_cast<size_t>(count))) {
    SinkStopped = true;
    return 1;
  }
  return 0;
}

// Length of one buffer handed to the sink: short enough that a stop takes
// effect at once, long enough to keep the calls cheap.
constexpr int BufferMs = 40;

template <typename F>
F Symbol(void* handle, const char* name) {
  return reinterpret_cast<F>(::dlsym(handle, name));
}

}  // namespace

// ---- one copy of the library -------------------------------------------------

// The library's soname; the program does not link it, so that nothing in the
// process binds to any copy but the one loaded for the engine.
constexpr const char* kEspeakLibrary = "libespeak-ng.so.1";

// The library's calls, either those of a private copy, loaded from the
// library's file as a library of its own, or those of the library as the
// system loads it (shared with anything else in the process that loads it).
class EspeakLibrary {
 public:
  // A private copy of `file`, or with an empty name the shared library.
  // IsLoaded() tells whether it could be loaded.
  explicit EspeakLibrary(const std::string& file);
  ~EspeakLibrary();
  EspeakLibrary(const EspeakLibrary&) = delete;
  EspeakLibrary& operator=(const EspeakLibrary&) = delete;

  bool IsLoaded() const { return Initialize != nullptr; }
  bool IsPrivate() const { return Private_; }
  // Initialises it; its sample rate, or 0 when it cannot start.
  int Start();
  // The file the library was loaded from.
  std::string File() const;

  int (*Initialize)(espeak_AUDIO_OUTPUT, int, const char*, int) = nullptr;
  void (*SetSynthCallback)(t_espeak_callback*) = nullptr;
  const espeak_VOICE** (*ListVoices)(espeak_VOICE*) = nullptr;
  espeak_ERROR (*SetVoiceByName)(const char*) = nullptr;
  espeak_ERROR (*SetParameter)(espeak_PARAMETER, int, int) = nullptr;
  espeak_ERROR (*Synth)(const void*, size_t, unsigned int, espeak_POSITION_TYPE, unsigned int, unsigned int,
                        unsigned int*, void*) = nullptr;
  const char* (*TextToPhonemes)(const void**, int, int) = nullptr;
  espeak_ERROR (*Terminate)() = nullptr;

 private:
  void* Handle_ = nullptr;
  bool Private_ = false;
  bool Started_ = false;
};

EspeakLibrary::EspeakLibrary(const std::string& file) {
  if (file.empty()) {
    Handle_ = ::dlopen(kEspeakLibrary, RTLD_NOW | RTLD_LOCAL);
  } else {
    // The copy lives in memory only: it has no name that could be left behind.
    std::string bytes;
    if (!ReadRegularFile(file, bytes, 64u << 20) || bytes.empty()) return;
    const int fd = ::memfd_create("espeak-ng", MFD_CLOEXEC);
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done == bytes.size()) {
      const std::string path = "/proc/self/fd/" + std::to_string(fd);
      Handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ::close(fd);
    Private_ = Handle_ != nullptr;
  }
  if (Handle_ == nullptr) return;
  Initialize = Symbol<decltype(Initialize)>(Handle_, "espeak_Initialize");
  SetSynthCallback = Symbol<decltype(SetSynthCallback)>(Handle_, "espeak_SetSynthCallback");
  ListVoices = Symbol<decltype(ListVoices)>(Handle_, "espeak_ListVoices");
  SetVoiceByName = Symbol<decltype(SetVoiceByName)>(Handle_, "espeak_SetVoiceByName");
  SetParameter = Symbol<decltype(SetParameter)>(Handle_, "espeak_SetParameter");
  Synth = Symbol<decltype(Synth)>(Handle_, "espeak_Synth");
  TextToPhonemes = Symbol<decltype(TextToPhonemes)>(Handle_, "espeak_TextToPhonemes");
  Terminate = Symbol<decltype(Terminate)>(Handle_, "espeak_Terminate");
  if (!Initialize || !SetSynthCallback || !ListVoices || !SetVoiceByName || !SetParameter || !Synth ||
      !TextToPhonemes || !Terminate)
    Initialize = nullptr;
}

EspeakLibrary::~EspeakLibrary() {
  // The shared library stays: it could not be started a second time.
  if (!Private_) return;
  if (Started_) Terminate();
  ::dlclose(Handle_);
}

int EspeakLibrary::Start() {
  const int rate = Initialize(AUDIO_OUTPUT_SYNCHRONOUS, BufferMs, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return 0;
  Started_ = true;
  SetSynthCallback(SynthCallback);
  return rate;
}

std::string EspeakLibrary::File() const {
  Dl_info info{};
  if (Initialize == nullptr || ::dladdr(reinterpret_cast<void*>(Initialize), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  return info.dli_fname;
}

namespace {

// The file of the library as the system finds it, which the private copies
// are read from.
std::string LibraryFile() {
  static const std::string file = [] {
    EspeakLibrary shared{std::string()};
    return shared.File();
  }();
  return file;
}

// A started private copy and its sample rate, or nothing.
std::unique_ptr<EspeakLibrary> StartPrivateCopy(int* rate) {
  const std::string file = LibraryFile();
  if (file.empty()) return nullptr;
  auto library = std::make_unique<EspeakLibrary>(file);
  if (!library->IsLoaded()) return nullptr;
  *rate = library->Start();
  if (*rate <= 0) return nullptr;
  return library;
}

}  // namespace

// ---- the time-stretching stage -------------------------------------------------

// libsonic, loaded on first use: it is there wherever libespeak-ng is, which
// links it for its own fast mode.
class SpeedStage {
 public:
  // The stage at `speed` (above 1) for samples at `rate`; Ready() false
  // when libsonic cannot be loaded.
  SpeedStage(int rate, float speed);
  ~SpeedStage();
  SpeedStage(const SpeedStage&) = delete;
  SpeedStage& operator=(const SpeedStage&) = delete;

  bool Ready() const { return Stream_ != nullptr; }
  // Passes samples through; false when the sink stopped.
  bool Write(const int16_t* samples, size_t count, const EspeakSink& sink);
  // The rest of the samples; false when the sink stopped.
  bool Finish(const EspeakSink& sink);

 private:
  struct Calls {
    void* (*Create)(int, int) = nullptr;
    void (*Destroy)(void*) = nullptr;
    void (*SetSpeed)(void*, float) = nullptr;
    int (*WriteShort)(void*, short*, int) = nullptr;
    int (*ReadShort)(void*, short*, int) = nullptr;
    int (*Flush)(void*) = nullptr;
  };
  static const Calls& Library();
  bool Drain(const EspeakSink& sink);

  void* Stream_ = nullptr;
};

const SpeedStage::Calls& SpeedStage::Library() {
  static const Calls calls = [] {
    Calls c;
    void* handle = ::dlopen("libsonic.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return c;
    c.Create = Symbol<decltype(c.Create)>(handle, "sonicCreateStream");
    c.Destroy = Symbol<decltype(c.Destroy)>(handle, "sonicDestroyStream");
    c.SetSpeed = Symbol<decltype(c.SetSpeed)>(handle, "sonicSetSpeed");
    c.WriteShort = Symbol<decltype(c.WriteShort)>(handle, "sonicWriteShortToStream");
    c.ReadShort = Symbol<decltype(c.ReadShort)>(handle, "sonicReadShortFromStream");
    c.Flush = Symbol<decltype(c.Flush)>(handle, "sonicFlushStream");
    if (!c.Create || !c.Destroy || !c.SetSpeed || !c.WriteShort || !c.ReadShort || !c.Flush) c = Calls();
    return c;
  }();
  return calls;
}

SpeedStage::SpeedStage(int rate, float speed) {
  const Calls& c = Library();
  if (c.Create == nullptr) return;
  Stream_ = c.Create(rate, 1);
  if (Stream_ != nullptr) c.SetSpeed(Stream_, speed);
}

SpeedStage::~SpeedStage() {
  if (Stream_ != nullptr) Library().Destroy(Stream_);
}

bool SpeedStage::Drain(const EspeakSink& sink) {
  int16_t out[2048];
  for (;;) {
    const int n = Library().ReadShort(Stream_, out, static_cast<int>(std::size(out)));
    if (n <= 0) return true;
    if (!sink(out, static_cast<size_t>(n))) return false;
  }
}

bool SpeedStage::Write(const int16_t* samples, size_t count, const EspeakSink& sink) {
  // The stage reads the samples only; it takes them as its own type.
  if (Library().WriteShort(Stream_, const_cast<short*>(reinterpret_cast<const short*>(samples)),
                           static_cast<int>(count)) == 0)
    return false;
  return Drain(sink);
}

bool SpeedStage::Finish(const EspeakSink& sink) {
  Library().Flush(Stream_);
  return Drain(sink);
}

// ---- the engine -------------------------------------------------------------------

EspeakEngine& EspeakEngine::Instance() {
  // It lives as long as the process: the library is not unloaded at exit,
  // when its memory goes with the process anyway (and a copy unloaded would
  // leave what espeak-ng's end does not free unreachable).
  static EspeakEngine* engine = new EspeakEngine();
  return *engine;
}

EspeakEngine::EspeakEngine() {
  int rate = 0;
  Library_ = StartPrivateCopy(&rate);
  if (Library_ == nullptr) {
    Library_ = std::make_unique<EspeakLibrary>(std::string());
    rate = Library_->IsLoaded() ? Library_->Start() : 0;
  }
  if (rate <= 0)
    throw ESpeechError(SPERR_UNINITIALIZED,
                       "Синтезатор речи espeak-ng не запускается (установлен ли пакет espeak-ng-data?)");
  SampleRate_ = rate;
}

EspeakEngine::~EspeakEngine() = default;

bool EspeakEngine::Renew() {
  std::lock_guard<std::mutex> guard(Lock_);
  if (Library_ == nullptr || !Library_->IsPrivate()) return false;
  CurrentVoice_.clear();
  // The old copy goes first: a copy does not end while another has started.
  Library_.reset();
  int rate = 0;
  Library_ = StartPrivateCopy(&rate);
  if (Library_ != nullptr && rate == SampleRate_) return true;
  // No fresh copy: the shared library, which keeps its state from now on.
  Library_ = std::make_unique<EspeakLibrary>(std::string());
  if (!Library_->IsLoaded() || Library_->Start() != SampleRate_) Library_.reset();
  return false;
}

std::vector<EspeakVoiceInfo> EspeakEngine::Voices() {
  std::lock_guard<std::mutex> guard(Lock_);
  std::vector<EspeakVoiceInfo> result;
  if (Library_ == nullptr) return result;
  const espeak_VOICE** list = Library_->ListVoices(nullptr);
  for (; list != nullptr && *list != nullptr; ++list) {
    const espeak_VOICE* v = *list;
    EspeakVoiceInfo info;
    info.Name = v->name ? v->name : "";
    info.Identifier = v->identifier ? v->identifier : "";
    // languages: priority byte, name, zero byte, ... ; the first is the main one
    if (v->languages != nullptr && v->languages[0] != 0) info.Language = v->languages + 1;
    info.Gender = v->gender;
    result.push_back(std::move(info));
  }
  return result;
}

bool EspeakEngine::SelectVoiceLocked(const std::string& voiceId) {
  if (Library_ == nullptr) return false;  // no copy of the library could be started again
  if (voiceId == CurrentVoice_ && !CurrentVoice_.empty()) return true;
  if (Library_->SetVoiceByName(voiceId.c_str()) != EE_OK) {
    CurrentVoice_.clear();
    return false;
  }
  CurrentVoice_ = voiceId;
  return true;
}

EspeakResult EspeakEngine::Synthesize(const std::string& voiceId, std::string_view utf8Text,
                                      const EspeakProsody& prosody, bool phonemeInput, bool endPause,
                                      const EspeakSink& sink) {
  std::lock_guard<std::mutex> guard(Lock_);
  if (!SelectVoiceLocked(voiceId)) return EspeakResult::Failed;
  // Faster than the usual mode: its fastest rate, sped up by our own stage.
  std::unique_ptr<SpeedStage> stage;
  int wpm = prosody.RateWpm;
  if (wpm > EspeakFastestUsualRate) {
    stage = std::make_unique<SpeedStage>(SampleRate_, static_cast<float>(wpm) / EspeakFastestUsualRate);
    if (stage->Ready())
      wpm = EspeakFastestUsualRate;
    else
      stage.reset();  // without the stage, the library's own fast mode
  }
  Library_->SetParameter(espeakRATE, wpm, 0);
  Library_->SetParameter(espeakPITCH, prosody.Pitch, 0);
  Library_->SetParameter(espeakVOLUME, prosody.Volume, 0);

  std::string text(utf8Text);
  unsigned flags = espeakCHARS_UTF8;
  if (phonemeInput) flags |= espeakPHONEMES;
  if (endPause) flags |= espeakENDPAUSE;

  const EspeakSink staged = [&](const int16_t* samples, size_t count) {
    return stage->Write(samples, count, sink);
  };
  ActiveSink = stage ? &staged : &sink;
  SinkStopped = false;
  espeak_ERROR err =
      Library_->Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  bool stopped = SinkStopped;
  ActiveSink = nullptr;
  SinkStopped = false;
  if (!stopped && err == EE_OK && stage) stopped = !stage->Finish(sink);
  if (stopped) {
    // a stopped synthesis leaves the rest of its clause in the
    // translator, where the next transcription would find it
    const void* blank = " ";
    Library_->TextToPhonemes(&blank, espeakCHARS_UTF8, 0);
    return EspeakResult::Stopped;
  }
  return err == EE_OK ? EspeakResult::Done : EspeakResult::Failed;
}

std::string EspeakEngine::TextToPhonemes(const std::string& voiceId, std::string_view utf8Text,
                                         char separator) {
  std::lock_guard<std::mutex> guard(Lock_);
  if (!SelectVoiceLocked(voiceId)) return {};
  std::string text(utf8Text);
  const void* ptr = text.c_str();
  int mode = static_cast<int>(static_cast<unsigned char>(separator)) << 8;
  std::string result;
  while (ptr != nullptr) {
    const char* phonemes = Library_->TextToPhonemes(&ptr, espeakCHARS_UTF8, mode);
    if (phonemes == nullptr) break;
    if (!result.empty() && *phonemes) result += ' ';
    result += phonemes;
  }
  return result;
}

}  // namespace tovik::sapi
