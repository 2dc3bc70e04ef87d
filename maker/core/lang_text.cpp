// The UI-text table and its lookup in the language file.
#include "core/lang_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <string_view>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "platform/program_folder.h"

namespace tovik {

namespace {

// Turns a key into the text shown on screen: a table row gives the built-in text, and a language
// file may replace it when the row allows. Rows are UTF-16 literals converted to code page 1251 at
// each lookup, so nothing is cached and a changed language file shows at the next call. The
// language check runs the same lookup over a few captions, and the Qt translator set-up follows
// its answer. State kept between calls is the list of keys and the translator now installed.
enum class Source { File, Fixed };

// Lookups scan the rows from the top and stop at the first equal key, so a second row with the
// same key would never be reached.
struct Entry {
  const char* key;
  Source source;
  const char16_t* text;  // the default, or the fixed text; nullptr: computed
};

// The help text of the about panel. "/n" is a line break, "/t" a TAB.
constexpr const char16_t* kInfo =
    u"Чтобы сделать аудиокнигу, выполните следующее:/n"
    u"/n"
    u"/t1. Откройте текстовый файл./n"
    u"/t2. Выберите папку для аудиокниги./n"
    u"/t3. Нажмите кнопку \"Пуск\"./n"
    u"/n"
    u"В выбранной папке появится подпапка с именем текстового файла, и в неё "
    u"по частям запишется аудиокнига: звуковые файлы 0001, 0002 и так далее. "
    u"Запись можно остановить кнопкой \"Прервать\": чтение и сжатие прекратятся "
    u"сразу, а следующий \"Пуск\" начнёт запись с прерванного блока./n"
    u"/n"
    u"Кнопка \"Настройки\" открывает панель настроек,/n"
    u"кнопка \"Словарь\" - словарь произношений./n"
    u"/n"
    u"Горячие клавиши:/n"
    u"/t Ctrl + O/t/tоткрыть текстовый файл/n"
    u"/t Ctrl + S/t/tвыбрать папку для аудиокниги/n"
    u"/t Ctrl + Enter/tначать или остановить запись/n"
    u"/t F1/t/tпоказать справку/n"
    u"/t Esc/t/tспрятать справку/n"
    u"/n"
    u"/n"
    u"© 2026, авторы программ Tovik и Muldo/n"
    u"/n"
    u"Спасибо авторам свободных компонентов, на которых построена программа:/n"
    u"/tокна и элементы управления (Qt)/n"
    u"/tсинтез речи (espeak-ng)/n"
    u"/tсжатие в MP3 (LAME)/n"
    u"/tпроверка орфографии при переносах (Hunspell)/n"
    u"/tрегулярные выражения (PCRE2)/n"
    u"/tчтение книг FictionBook (libxml2/libxslt)/n"
    u"/tID3-теги (TagLib)/n"
    u"/tпересчёт частоты звука (libsoxr)/n"
    u"/tвывод звука (pcaudiolib)/n"
    u"/tпреобразование текстов (muldo)";

// Holds real line ends instead of "/n", because the lookup expands that escape for "Info" and
// "NoEngine" alone.
constexpr const char16_t* kTestText =
    u"     Над рекой медленно поднимался туман, и в деревне один за другим гасли огни.\r\n"
    u"     -- Слышишь, как шумит вода? -- негромко спросил старик. -- Значит, к утру будет дождь.";

// The 81 texts in the order in which the keys are tested.
constexpr Entry kTable[] = {
    {"Start", Source::File, u"Пуск"},
    {"Pause", Source::File, u"Прервать"},
    {"WritingBlock", Source::File, u"Запись блока №"},
    {"SpeakBlock", Source::File, u"Чтение блока №"},
    {"CompressingBlock", Source::File, u"Сжатие блока №"},
    {"HideSettings", Source::File, u"Спрятать настройки"},
    {"Settings", Source::File, u"Настройки"},
    {"PressStart", Source::File, u"Нажмите кнопку \"Пуск\" для начала записи."},
    {"SetData", Source::File, u"Выберите текстовый файл и папку для сохранения аудиокниги."},
    {"ChooseText", Source::File, u"Выбрать текст для преобразования в аудиокнигу"},
    {"ChooseFolder", Source::File, u"Выбрать путь сохранения аудиокниги"},
    {"Test", Source::File, u"Проверить"},
    {"Text", Source::File, u"Текстовый файл для преобразования в аудиокнигу"},
    {"Folder", Source::File, u"Путь сохранения аудиокниги"},
    {"TextFiles", Source::File, u"Тексты"},
    {"Contens", Source::File, u"Содержимое блока"},
    {"kB", Source::File, u"Kб"},  // Latin K
    {"hr", Source::File, u"час."},
    {"TestText", Source::File, kTestText},
    {"Block", Source::File, u"Блок"},
    {"Voice", Source::File, u"Голос"},
    {"Compression", Source::File, u"Сжатие"},
    {"BlockLength", Source::File, u"Длина одного блока, мин"},
    {"PauseDuration", Source::File, u"Пауза после абзаца, мс:"},
    {"Speed", Source::File, u"Скорость"},
    {"Pitch", Source::File, u"Тон"},
    {"Gain", Source::File, u"Громкость"},
    {"Read", Source::File, u"Обычный"},
    {"Dial", Source::File, u"Диалог"},
    {"Note", Source::File, u"Прим."},
    {"Size", Source::File, u"Размер"},
    {"Time", Source::File, u"Время"},
    {"BlocksCount", Source::File, u"Блоков"},
    {"cSpeakOnly", Source::File, u"Читать текст вслух без записи аудиокниги"},
    {"cShutDown", Source::File, u"Выключить компьютер после окончания"},
    {"bl", Source::File, u"бл."},
    {"FileNotFound", Source::File, u"Файл не найден"},
    {"Terminated", Source::File, u"Обработка блокa прервана."},  // Latin a at the end of the word
    {"Complete", Source::File, u"Обработка блоков закончена."},
    {"NoEngine", Source::File,
     u"Для использования программы необходимо установить SpeechAPI 5./nПрограмма остановлена."},
    {"About", Source::File, u"Справка"},
    {"HideAbout", Source::File, u"Спрятать справку"},
    {"AboutProgram", Source::File, u"Tovik - программа для преобразования текста в аудиокнигу"},
    {"Info", Source::File, kInfo},
    {"wav", Source::File, u"Без сжатия (wav)"},
    {"256", Source::File, u"Высокое качество - 128 кб/с"},
    {"128", Source::File, u"Среднее качество - 64 кб/с"},
    {"32", Source::File, u"Оптимальное сжатие - 32 кб/с"},
    {"16", Source::File, u"Низкое качество - 16 кб/с"},
    {"8", Source::File, u"Максимальное сжатие - 8 кб/с"},
    {"LameError", Source::File, u"Ошибка записи звукового файла. Возможно файл занят."},
    {"ExtCompressorError", Source::Fixed,
     u"Ошибка записи аудиофайла. Невозможно выполнить внешнюю программу сжатия"},
    {"Formatting", Source::File, u"Форматирование текста"},
    {"WrongFileFormat", Source::File,
     u"Неподдерживаемый тип файла. Поддерживаются .txt, .doc, .rtf, .fb2, .htm, .html"},
    {"FindingPropers", Source::File, u"Поиск имён собственных..."},
    {"FoundPropers", Source::File, u"Поиск имён собственных завершён."},
    {"CantCreateDir", Source::File,
     u"Невозможно создать папку для записи аудиокниги. Проверьте правильность пути."},
    {"EnterWordToFind", Source::File, u"Введите слово для поиска"},
    {"WordText", Source::File, u"Текст"},
    {"WordPron", Source::File,
     u"Произношение (F2 - поставить ударение: знак > перед ударной гласной или сразу после неё)"},
    {"FindWord", Source::File, u"Найти в словаре"},
    {"DelWord", Source::File, u"Удалить из словаря"},
    {"AddWord", Source::File, u"Добавить в словарь"},
    {"TestWord", Source::File, u"Прослушать"},
    {"Dictionary", Source::File, u"Словарь"},
    {"HideDictionary", Source::File, u"Спрятать словарь"},
    {"EndOfText", Source::File, u"Конец произведения."},
    {"cVoiceNum", Source::File, u"Голосовая нумерация блоков"},
    {"cAddEndOfText", Source::File, u"Добавлять блок \"Конец произведения\""},
    {"cAddID3", Source::File, u"Добавлять ID3-теги"},
    {"cWholeBlocks", Source::File, u"Запись блоками (быстро)"},
    {"BlockN", Source::File, u"Блок номер"},
    {"AddPropers", Source::File, u"Добавить в словарь имена собственные из текста"},
    {"SaveDic", Source::File, u"Сохранить словарь"},
    {"ExtCompressor", Source::File, u"Сжимать внешней программой"},
    {"ReadingAloud", Source::File, u"Чтение вслух"},
    {"WritingToFile", Source::File, u"Запись аудиокниги"},
    // The project has no public address yet: the bare scheme.
    {"Email", Source::Fixed, u"mailto:"},
    // The README beside the program, as a file URL.
    {"URL", Source::Fixed, nullptr},
    {"SpeakError", Source::File, u"Ошибка при "},
    {"Version", Source::Fixed, u"0.9.0"},
};

// Adding or removing a row stops the build here until the count is changed too; the header states
// the same number to callers.
static_assert(std::size(kTable) == 81);

// file:// URL of the README in the program folder, with every byte outside
// the unreserved characters and "/" written as %XX.
std::string ReadmeUrl() {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  // The folder and the name are joined as they are, so the folder must end with its separator. The
  // unsigned type keeps bytes from 0x80 up positive, which the shift and table index below depend
  // on.
  for (unsigned char c : ProgramFolder() + "README.md") {
    // "/" stays plain so that the folder separators survive; a "%" in the path is not plain and
    // becomes "%25".
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      // High half first, then low: a space is 0x20, giving digits 2 and 0, so "%20".
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

// The null text belongs to the "URL" row, whose value depends on where the program lies and so
// cannot be a constant.
std::string DefaultOf(const Entry& e) {
  if (e.text == nullptr) return ReadmeUrl();
  return Utf16ToCp1251(e.text);
}

// Changes the string in place. `from` must not be empty, since an empty pattern matches everywhere
// and the loop would not end.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text: in "a/nb" the match is at 1, the line end takes
  // positions 1 and 2, and the next search starts at 3.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

const std::vector<std::string>& LangTextKeys() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const Entry& e : kTable) k.emplace_back(e.key);
    return k;
  }();
  return keys;
}

// Bypasses the language file altogether, and does not apply the length limit of a file read.
std::string LangTextDefault(const std::string& key) {
  for (const Entry& e : kTable)
    if (key == e.key) return DefaultOf(e);
  return {};
}

namespace {

// The text of a key as the language file `file` (nullptr: none) gives it.
std::string LookUp(const std::string& key, TIniFile* file) {
  for (const Entry& e : kTable) {
    if (key != e.key) continue;
    // Computed before the file is asked, because it is also the fallback for a missing file,
    // section or key.
    std::string text = DefaultOf(e);
    // Fixed rows skip this branch, so a "Version" line in the language file has no effect.
    if (e.source == Source::File) {
      if (file != nullptr) {
        text = file->ReadString("Main", key, text);
      } else if (text.size() > TIniFile::MaxValueLength) {
        // Applies the limit a file read has, so a default comes out equally long with or without a
        // file object.
        text.resize(TIniFile::MaxValueLength);
      }
    }
    // Expanded after the lookup, so escapes in a translated text work as well. The length limit
    // was applied earlier and counts "/n" as two characters.
    if (key == "Info" || key == "NoEngine") ReplaceAll(text, "/n", "\r\n");
    if (key == "Info") ReplaceAll(text, "/t", "\t");
    return text;
  }
  return {};
}

// Letters of code page 1251: Cyrillic (А..я, Ё, ё) and Latin.
bool IsCyrillic(unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }
// Digits, blanks and punctuation are neither Latin nor Cyrillic, so they carry no weight in the
// language check.
bool IsLatin(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Uses whatever the global pointer holds at the moment of the call; while it is null, the defaults
// are returned.
std::string GetLangText(const std::string& key) { return LookUp(key, LanguageFile); }

bool UiTextsAreRussian() {
  // Declared outside the branch so that a temporary file object outlives the loop that reads
  // through `file`.
  std::unique_ptr<TIniFile> own;
  TIniFile* file = LanguageFile;
  if (file == nullptr) {
    // A missing file is no error here: each lookup then yields its Russian default and the answer
    // is true.
    own = std::make_unique<TIniFile>(ProgramFolder() + "Tovik.lng");
    file = own.get();
  }
  // The captions and hints a user meets first; a text counts as Russian when
  // most of its letters are Cyrillic.
  int russian = 0, other = 0;
  for (const char* key : {"Start", "Settings", "Dictionary", "About", "Voice", "Compression", "Test"}) {
    int cyrillic = 0, latin = 0;
    for (unsigned char c : LookUp(key, file)) {
      cyrillic += IsCyrillic(c);
      latin += IsLatin(c);
    }
    // "Пуск" scores 4 to 0 and counts as Russian; "Start" scores 0 to 5 and counts as other. An
    // equal score with Latin letters is other, and a text with no letters counts for neither side.
    if (cyrillic > latin)
      ++russian;
    else if (latin > 0)
      ++other;
  }
  // A tie goes to Russian, including 0 to 0 when every caption is empty; 3 against 4 is not
  // Russian.
  return russian >= other;
}

bool InstallQtTranslations() {
  // Owns the translator between calls; null means that none is installed.
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    // Cleared at once, since the early returns below would otherwise leave a dangling pointer for
    // the next call.
    installed = nullptr;
  }
  // Undoes the Russian default of an earlier call before any return can be taken. The system
  // locale is not affected by setDefault, so this brings back the user's own.
  QLocale::setDefault(QLocale::system());
  // The application is tested first, so without one the language file is not read.
  if (QCoreApplication::instance() == nullptr || !UiTextsAreRussian()) return false;
  auto translator = std::make_unique<QTranslator>();
  // On failure the unique_ptr frees the translator, and the default locale remains the system's.
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  // Qt does not take ownership of an installed translator, so the object must stay alive for as
  // long as it is in use.
  QCoreApplication::installTranslator(translator.get());
  // Ownership passes to the static pointer, through which the next call removes and deletes it.
  installed = translator.release();
  // the dialogs' dates and sizes as well
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  return true;
}

}  // namespace tovik
