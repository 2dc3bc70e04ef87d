// The FictionBook step: our stylesheet applied through libxml2 and libxslt.
#include "core/fb2.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cp1251.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = TEST_SOURCE_DIR "/maker/tests/fixtures/fictionbook/";
// The stylesheet is the one in the data folder, not a test copy, so a change to its spacing or
// indentation shows up as a failure here.
const std::string kStylesheet = TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml";

// A folder of its own for each test, removed afterwards.
class TempDir : public tovik_test::TempDir {
 public:
  TempDir() : tovik_test::TempDir("tovik-fb2-") {}
};

// The fixture book in reading order: title info, the main body, the notes.
const char* const kShinelText =
    "   Николай Васильевич Гоголь\n"
    "\n"
    "   Шинель\n"
    "\n"
    "   Повесть о маленьком человеке.\n"
    "\n"
    "\n"
    "   Шинель\n"
    "   Повесть\n"
    "\n"
    "   Все мы вышли из гоголевской шинели.\n"
    "   Приписывается\n"
    "\n"
    "\n"
    "\n"
    "   Часть первая\n"
    "\n"
    "   В департаменте… но лучше не называть, в каком департаменте.[1]\n"
    "\n"
    "\n"
    "   Глава 1\n"
    "\n"
    "   Итак, в одном департаменте служил один чиновник.\n"
    "\n"
    "\n"
    "\n"
    "   Стихи\n"
    "\n"
    "   Мороз и солнце;\n"
    "   день чудесный!\n"
    "\n"
    "   Ещё ты дремлешь,\n"
    "   друг прелестный.\n"
    "\n"
    "   Пушкин\n"
    "\n"
    "   «Оставьте меня, зачем вы меня обижаете?»\n"
    "   Акакий Акакиевич\n"
    "\n"
    "   * * *\n"
    "   Ёлка, конец главы.\n"
    "\n"
    "\n"
    "   Примечания\n"
    "\n"
    "\n"
    "\n"
    "   1\n"
    "\n"
    "   Департамент — ведомство.\n"
    "\n";

TEST(FictionBookTransform, BookInReadingOrderOneParagraphPerIndentedLine) {
  for (const char* name : {"book_utf8.fb2", "book_cp1251.fb2"}) {
    std::u16string result;
    ASSERT_TRUE(TransformFictionBook(kFixtures + name, kStylesheet, result)) << name;
    EXPECT_EQ(Utf16ToUtf8(result), kShinelText) << name;
  }
}

TEST(FictionBookTransform, BookWithoutNamespaceComesOutTheSame) {
  TempDir dir;
  const std::string book = dir.File(
      "plain.fb2",
      "<?xml version='1.0' encoding='UTF-8'?><FictionBook><body><section>"
      "<title><p>Глава</p></title><p>Текст   абзаца\n  на двух строках.</p></section></body></FictionBook>");
  std::u16string result;
  ASSERT_TRUE(TransformFictionBook(book, kStylesheet, result));
  EXPECT_EQ(Utf16ToUtf8(result), "\n\n   Глава\n\n   Текст абзаца на двух строках.\n\n");
}

TEST(FictionBookTransform, UnreadableDocumentsAreReportedAsNotTransformed) {
  TempDir dir;
  const std::string good = kFixtures + "book_utf8.fb2";
  struct Case {
    const char* name;
    std::string book, stylesheet;
  };
  const Case cases[] = {
      {"missing book", kFixtures + "no-such-book.fb2", kStylesheet},
      {"book not well-formed, nothing to recover", kFixtures + "not_xml.fb2", kStylesheet},
      {"book recovered without any text",
       dir.File("bare.fb2", "<FictionBook><body><section><p> </section></body></FictionBook>"), kStylesheet},
      {"empty book", dir.File("empty.fb2", ""), kStylesheet},
      {"missing stylesheet", good, kFixtures + "no-such.xml"},
      {"stylesheet not well-formed", good, dir.File("bad.xml", "<xsl:stylesheet")},
  };
  for (const Case& c : cases) {
    std::u16string result = u"old";
    EXPECT_FALSE(TransformFictionBook(c.book, c.stylesheet, result)) << c.name;
    EXPECT_TRUE(result.empty()) << c.name;
  }
}

// A book that is not well-formed comes out as libxml2 recovers it: its
// titles and paragraphs, without the document info or the pictures' data
// that an element left open takes in. So does a Windows-1251 book that
// declares no encoding.
TEST(FictionBookTransform, NotWellFormedBookIsReadAsRecovered) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"broken.fb2",
       "\n   Первый абзац сломанной книги, в которой не закрыт тег.\n   Второй абзац той же книги.\n\n"},
      {"mismatched.fb2",
       "   Анна Петрова\n\n   Сломанная книга\n\n\n\n   Глава первая\n\n   Начало главы первой.\n"
       "   Конец главы первой.\n\n\n   Глава вторая\n\n   Текст второй главы.\n\n"},
      {"undeclared_cp1251.fb2",
       "\n\n   Глава без объявления\n\n   Книга в кодировке Windows-1251 без объявления XML.\n\n"},
  };
  for (const Case& c : cases) {
    std::u16string result;
    ASSERT_TRUE(TransformFictionBook(kFixtures + c.name, kStylesheet, result)) << c.name;
    EXPECT_EQ(Utf16ToUtf8(result), c.text) << c.name;
  }
}

TEST(FictionBookTransform, HtmlCharacterNamesInABookKeepTheirCharacters) {
  // Books made from web pages carry HTML's names, which XML does not know:
  // the book is read as recovered, with the characters they name.
  TempDir dir;
  const std::string book = dir.File(
      "entities.fb2",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section>"
      "<p>Слово&nbsp;за&nbsp;словом &mdash; и&hellip; &laquo;конец&raquo; &amp; &unknown; &#1078;.</p>"
      "</section></body></FictionBook>\n");
  std::u16string result;
  ASSERT_TRUE(TransformFictionBook(book, kStylesheet, result));
  EXPECT_NE(result.find(u"Слово\u00A0за\u00A0словом — и… «конец» & ж."), std::u16string::npos)
      << Utf16ToUtf8(result);
}

// A book the stylesheet cannot read goes on as it is, but without its
// binary elements, whatever shape they are in.
TEST(FictionBookTransform, BinaryElementsAreLeftOutOfABookReadAsItIs) {
  struct Case {
    const char* name;
    std::string data, expected;
  };
  const Case cases[] = {
      {"element", "a<binary id='p' content-type='image/png'>QUJD\nREVG</binary>b", "ab"},
      {"with a prefix", "a<fb:binary id='p'>QUJD</fb:binary >b", "ab"},
      {"empty element", "a<binary id='p'/>b", "ab"},
      {"two of them", "<p>x</p><binary>QUJD</binary><binary>REVG</binary><p>y</p>", "<p>x</p><p>y</p>"},
      {"left open: up to the next tag", "a<binary id='p'>QUJD<p>y</p>", "a<p>y</p>"},
      {"left open at the end", "a<binary id='p'>QUJD", "a"},
      {"another end tag", "a<binary>QUJD</p>b", "a</p>b"},
      {"start tag never ends", "a<binary id='p", "a<binary id='p"},
      {"other names", "<binaryx>QUJD</binaryx><bin>x</bin>", "<binaryx>QUJD</binaryx><bin>x</bin>"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutBinaryElements(c.data), c.expected) << c.name;

  std::string text;
  ASSERT_TRUE(FictionBookWithoutPictures(kFixtures + "not_xml.fb2", text));
  EXPECT_EQ(text.find("iVBOR"), std::string::npos) << text;
  EXPECT_EQ(text.find("binary"), std::string::npos) << text;
  EXPECT_NE(text.find("Последняя строка."), std::string::npos) << text;
  EXPECT_FALSE(FictionBookWithoutPictures(kFixtures + "broken.fb2", text));  // no pictures
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(FictionBookWithoutPictures(kFixtures + "no-such-book.fb2", text));
}

// The book's text in code page 1251 for reading aloud: look-alikes for the
// characters the code page lacks, accents left out, a blank for the rest,
// never a "?" that the book did not hold.
TEST(FictionBookText, CharactersTheCodePageLacksAreFoldedNeverAQuestionMark) {
  struct Case {
    std::u16string text;
    const char* expected;  // UTF-8 of the code page 1251 result
  };
  const Case cases[] = {
      {u"Café naïve façade, Ærø, Łódź", "Cafe naive facade, Aero, Lodz"},
      {u"Замо\u0301к и за\u0301мок", "Замок и замок"},    // the stress mark
      {u"бóльшую, á la carte", "большую, a la carte"},    // Cyrillic о inside a Russian word
      {u"и\u0306 Е\u0308лка И\u0306\u0301", "й Ёлка Й"},  // letters the code page holds whole
      {u"λόγος, Θέμα, ω", "logos, Thema, o"},             // Greek: Latin transliteration
      {u"[ˈkæt] ʃɪp ʌp", "[kaet] sip vp"},                // IPA: the letters they are built on
      {u"½ часа, x², ﬁne, Ⅻ, ①", "1/2 часа, x2, fine, XII, 1"},
      {u"5‒7, −3, ‘q’, ‛q‟", "5–7, -3, ‘q’, ‘q“"},
      {u"¿Qué? ¡Sí!", "Que? Si!"},
      {u"ѣ Ѣ ѳ Ғ қ", "е Е ф Г к"},                              // old and other Cyrillic letters
      {u"日本語", "   "},                                       // no look-alike: a blank each
      {u"a\U0001F600b \U0001D400", "a b A"},                    // beyond the 16-bit range
      {u"x\u200By\uFEFF z\u00B4", "xy z"},                      // format characters, spacing accents
      {std::u16string(u"a") + char16_t(0xD800) + u"b", "a b"},  // a surrogate without its pair
  };
  for (const Case& c : cases) {
    const std::string folded = Utf16ToCp1251Folded(c.text);
    EXPECT_EQ(Cp1251ToUtf8(folded), c.expected) << Utf16ToUtf8(c.text);
    EXPECT_EQ(folded.find('?'), std::string(c.expected).find('?')) << Utf16ToUtf8(c.text);
  }
  // Every character of the code page stays itself.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1251Folded(Cp1251ToUtf16(all)), all);
}

TEST(FictionBookTransform, WellFormedButNoStylesheetIsATransformationFailure) {
  TempDir dir;
  const std::string notXslt = dir.File("not.xml", "<?xml version='1.0'?><root><child/></root>");
  std::u16string result;
  EXPECT_THROW(TransformFictionBook(kFixtures + "book_utf8.fb2", notXslt, result), EFictionBookError);
  // What reaches the user says it in Russian.
  try {
    TransformFictionBook(kFixtures + "book_utf8.fb2", notXslt, result);
  } catch (const EFictionBookError& error) {
    EXPECT_NE(std::string(error.what()).find("таблицей стилей"), std::string::npos) << error.what();
  }
}

TEST(FictionBookTransform, BookCannotReadOtherFiles) {
  TempDir dir;
  const std::string secret = dir.File("secret.txt", "SECRET-CONTENT");
  // An external entity and an XInclude pointing at a local file.
  const std::string book = dir.File(
      "xxe.fb2", "<?xml version='1.0'?>\n<!DOCTYPE FictionBook [<!ENTITY ext SYSTEM 'file://" + secret +
                     "'>]>\n"
                     "<FictionBook xmlns:xi='http://www.w3.org/2001/XInclude'><body><section>"
                     "<p>before &ext; after</p><xi:include href='file://" +
                     secret +
                     "' parse='text'/>"
                     "</section></body></FictionBook>");
  std::u16string result;
  if (TransformFictionBook(book, kStylesheet, result)) {
    EXPECT_EQ(Utf16ToUtf8(result).find("SECRET"), std::string::npos) << Utf16ToUtf8(result);
  }
}

// Hostile documents: none may read a file, hang or grow without bound.
// Each either is refused as XML (the book then goes to the converter as it
// stands) or comes out without what it tried to pull in.
TEST(FictionBookTransform, HostileDocumentsReadNothingAndStaySmall) {
  TempDir dir;
  const std::string secret = dir.File("secret.txt", "SECRET-CONTENT");
  const std::string dtd = dir.File("book.dtd", "<!ENTITY stolen 'SECRET-FROM-DTD'>");
  const std::string paramDtd = dir.File("param.dtd", "<!ENTITY stolen SYSTEM 'file://" + secret + "'>");

  std::string laughs = "<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  const int depth = 20000;
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<section>";
    close += "</section>";
  }
  std::string emphasis, unemphasis;
  for (int i = 0; i < depth; ++i) {
    emphasis += "<emphasis>";
    unemphasis += "</emphasis>";
  }

  const std::string head = "<?xml version='1.0'?>\n";
  const std::string body =
      "<FictionBook><body><section><p>before &stolen; after</p></section></body></FictionBook>";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"external DTD", head + "<!DOCTYPE FictionBook SYSTEM 'file://" + dtd + "'>\n" + body},
      {"external parameter entity",
       head + "<!DOCTYPE FictionBook [<!ENTITY % p SYSTEM 'file://" + paramDtd + "'> %p;]>\n" + body},
      {"file entity",
       head + "<!DOCTYPE FictionBook [<!ENTITY stolen SYSTEM 'file://" + secret + "'>]>\n" + body},
      {"XInclude", head +
                       "<FictionBook xmlns:xi='http://www.w3.org/2001/XInclude'><body><section><p>x</p>"
                       "<xi:include href='file://" +
                       secret + "' parse='text'/></section></body></FictionBook>"},
      {"billion laughs", head + "<!DOCTYPE FictionBook [" + laughs +
                             "]>\n"
                             "<FictionBook><body><section><p>&l10;</p></section></body></FictionBook>"},
      {"billion laughs, not well-formed",
       head + "<!DOCTYPE FictionBook [" + laughs +
           "]>\n"
           "<FictionBook><body><section><p>&l10;</q><p>&l10;</section></body></FictionBook>"},
      {"sections left open thousands deep", head + "<FictionBook><body>" + open + "<p>deep</p></body>"},
      {"sections nested thousands deep",
       head + "<FictionBook><body>" + open + "<p>deep</p>" + close + "</body></FictionBook>"},
      {"emphasis nested thousands deep", head + "<FictionBook><body><section><p>" + emphasis + "deep" +
                                             unemphasis + "</p></section></body></FictionBook>"},
  };
  for (const Case& c : cases) {
    const std::string book = dir.File("hostile.fb2", c.text);
    std::u16string result;
    bool transformed = false;
    try {
      transformed = TransformFictionBook(book, kStylesheet, result);
    } catch (const EFictionBookError&) {
      // The stylesheet gave up on the document: nothing was produced.
    }
    const std::string text = Utf16ToUtf8(result);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << c.name << ": " << text.substr(0, 200);
    // Ten to the tenth "lol" would be 30 GB; the document itself is small.
    EXPECT_LT(result.size(), 2 * c.text.size() + 4096) << c.name;
    if (transformed && std::string(c.name) == "external DTD") {
      EXPECT_NE(text.find("before"), std::string::npos) << c.name;
    }
  }
}

// Only a regular file is read as a document: a pipe would block the open
// for ever and a device (here through a link named .fb2) never ends.
TEST(FictionBookTransform, PipesDevicesAndFoldersAreNotRead) {
  TempDir dir;
  const std::string fifo = dir / "pipe.fb2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = dir / "zero.fb2";
  fs::create_symlink("/dev/zero", device);
  const std::string folder = dir / "folder.fb2";
  fs::create_directory(folder);
  for (const std::string& path : {fifo, device, folder}) {
    std::u16string result;
    EXPECT_FALSE(TransformFictionBook(path, kStylesheet, result)) << path;
    EXPECT_TRUE(result.empty()) << path;
  }
  // The stylesheet is read the same way.
  std::u16string result;
  EXPECT_FALSE(TransformFictionBook(kFixtures + "book_utf8.fb2", fifo, result));
}

// A file larger than any book (here a sparse one, which costs no disk) is
// not read at all.
TEST(FictionBookTransform, AFileLargerThanAnyBookIsNotRead) {
  TempDir dir;
  const std::string big = dir.File("big.fb2", "<?xml version='1.0'?><FictionBook><body><section><p>x</p>");
  fs::resize_file(big, (std::uintmax_t(256) << 20) + 1);
  std::u16string result;
  EXPECT_FALSE(TransformFictionBook(big, kStylesheet, result));
}

}  // namespace
