/*
 * Wraps libespeak-ng for synthesis, voice listing and phoneme transcription, and converts between
 * UTF-16 and UTF-8. Synthesize selects the voice, sets the prosody, publishes the caller's sink in
 * a file-level pointer and runs the library, whose callback passes each buffer to that sink. A
 * refusal by the sink is remembered in a flag, which becomes the Stopped result. Voice selection
 * is cached and shared by synthesis and transcription, both of which hold the lock while they use
 * it.
 */
#include "speech/espeak_engine.h"

#include <espeak-ng/speak_lib.h>

#include "speech/speech_error.h"

namespace sapi {

namespace {

// The sink of the synthesis in progress; set and cleared under the lock.
const EspeakSink* ActiveSink = nullptr;
// Set once the sink returns false. Synthesize reads it afterwards to tell a stop from a normal end
// or an error.
bool SinkStopped = false;

// Returning 1 tells the library to abort, 0 to go on. The library also calls with a null wav at
// the end of synthesis, which carries no samples and must not reach the sink.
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

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
    // Construction is thread-safe, and when the constructor throws, the next call tries again.
    static EspeakEngine engine;
    return engine;
}

EspeakEngine::EspeakEngine() {
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, BufferMs, nullptr,
                                 espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        throw ESpeechError(SPERR_UNINITIALIZED, "espeak-ng cannot be initialised (is espeak-ng-data installed?)");
    SampleRate_ = rate;
    // Registered once for the process; what changes from call to call is ActiveSink.
    espeak_SetSynthCallback(SynthCallback);
}

std::vector<EspeakVoiceInfo> EspeakEngine::Voices() {
    std::lock_guard<std::mutex> guard(Lock_);
    std::vector<EspeakVoiceInfo> result;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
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

// Makes voiceId the library's current voice, skipping the call when it is already set. The caller
// must hold Lock_.
bool EspeakEngine::SelectVoiceLocked(const std::string& voiceId) {
    if (voiceId == CurrentVoice_ && !CurrentVoice_.empty()) return true;
    if (espeak_SetVoiceByName(voiceId.c_str()) != EE_OK) {
        // After a failure the remembered name is dropped, so the next request sets its voice
        // afresh, even if it is the one used before.
        CurrentVoice_.clear();
        return false;
    }
    CurrentVoice_ = voiceId;
    return true;
}

EspeakResult EspeakEngine::Synthesize(const std::string& voiceId, std::string_view utf8Text,
                                      const EspeakProsody& prosody, bool phonemeInput,
                                      bool endPause, const EspeakSink& sink) {
    // Held while the sink runs too, so a sink must not call back into the engine: the mutex is not
    // recursive and would deadlock.
    std::lock_guard<std::mutex> guard(Lock_);
    if (!SelectVoiceLocked(voiceId)) return EspeakResult::Failed;
    // The library keeps these settings globally, so they are set before each synthesis; the final
    // 0 makes the values absolute, not relative.
    espeak_SetParameter(espeakRATE, prosody.RateWpm, 0);
    espeak_SetParameter(espeakPITCH, prosody.Pitch, 0);
    espeak_SetParameter(espeakVOLUME, prosody.Volume, 0);

    // A string_view need not end in a zero byte, which the library expects; the copy supplies it,
    // and the size passed below counts it.
    std::string text(utf8Text);
    unsigned flags = espeakCHARS_UTF8;
    if (phonemeInput) flags |= espeakPHONEMES;
    if (endPause) flags |= espeakENDPAUSE;

    ActiveSink = &sink;
    SinkStopped = false;
    espeak_ERROR err = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags,
                                    nullptr, nullptr);
    // Saved before the reset, because a stop takes precedence over whatever error code the library
    // returned.
    bool stopped = SinkStopped;
    ActiveSink = nullptr;
    SinkStopped = false;
    if (stopped) {
        // a stopped synthesis leaves the rest of its clause in the
        // translator, where the next transcription would find it
        const void* blank = " ";
        espeak_TextToPhonemes(&blank, espeakCHARS_UTF8, 0);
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
    // The separator character goes into bits 8 and up of the mode: '_' (0x5F) gives 0x5F00. The
    // cast through unsigned char keeps a byte above 0x7F from turning negative.
    int mode = static_cast<int>(static_cast<unsigned char>(separator)) << 8;
    std::string result;
    // Each call transcribes one clause and moves ptr past it; the library sets ptr to null at the
    // end of the text.
    while (ptr != nullptr) {
        const char* phonemes = espeak_TextToPhonemes(&ptr, espeakCHARS_UTF8, mode);
        if (phonemes == nullptr) break;
        // Clauses are joined by one blank, and an empty transcription adds none.
        if (!result.empty() && *phonemes) result += ' ';
        result += phonemes;
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: U+0416 gives 0xC0 | 0x10 = D0, then 0x80 | 0x16 = 96.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        size_t extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out += u'\uFFFD'; ++i; continue; }
        // All continuation bytes must lie inside the text, so a sequence cut off at the end counts
        // as malformed.
        bool ok = i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            // Moves on by one byte, not by the announced length, so valid text after a broken
            // sequence survives: E2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            // 0x1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D and lower ten DE00.
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace sapi
