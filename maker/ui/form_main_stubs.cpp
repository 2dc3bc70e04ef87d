// Temporary empty bodies of TFormMain operations whose own files are not
// written yet. Each block belongs to one area; whoever writes the operation
// in its own file deletes its block here.
#include "ui/form_main.h"

// ---- Speech ---------------------------------------------------------------------
void TFormMain::CreateSpeech() {}
void TFormMain::FillVoiceList() {}
void TFormMain::SpeakBlankAndWait() {}
void TFormMain::ReleaseSpeech() {}

// ---- MP3 writer -----------------------------------------------------------------
void TFormMain::CreateLameCoder() {}
void TFormMain::ReleaseLameCoder() {}
