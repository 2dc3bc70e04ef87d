// The FictionBook step: our stylesheet applied through libxml2 and libxslt.
#include "core/fb2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = TEST_SOURCE_DIR "/maker/tests/fixtures/fictionbook/";
const std::string kStylesheet = TEST_SOURCE_DIR "/maker/data/FB2_2_txt.xml";

std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) {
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

TEST(FictionBookTransform, BookInReadingOrderOneParagraphPerIndentedLine)
{
    for (const char* name : {"book_utf8.fb2", "book_cp1251.fb2"}) {
        std::u16string result;
        ASSERT_TRUE(TransformFictionBook(kFixtures + name, kStylesheet, result)) << name;
        EXPECT_EQ(ToUtf8(result), kShinelText) << name;
    }
}

TEST(FictionBookTransform, BookWithoutNamespaceComesOutTheSame)
{
    TempDir dir;
    const std::string book = dir.File("plain.fb2",
        "<?xml version='1.0' encoding='UTF-8'?><FictionBook><body><section>"
        "<title><p>Глава</p></title><p>Текст   абзаца\n  на двух строках.</p></section></body></FictionBook>");
    std::u16string result;
    ASSERT_TRUE(TransformFictionBook(book, kStylesheet, result));
    EXPECT_EQ(ToUtf8(result), "\n\n   Глава\n\n   Текст абзаца на двух строках.\n\n");
}

TEST(FictionBookTransform, UnreadableDocumentsAreReportedAsNotTransformed)
{
    TempDir dir;
    const std::string good = kFixtures + "book_utf8.fb2";
    struct Case { const char* name; std::string book, stylesheet; };
    const Case cases[] = {
        {"missing book", kFixtures + "no-such-book.fb2", kStylesheet},
        {"book not well-formed", kFixtures + "broken.fb2", kStylesheet},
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

TEST(FictionBookTransform, WellFormedButNoStylesheetIsATransformationFailure)
{
    TempDir dir;
    const std::string notXslt = dir.File("not.xml", "<?xml version='1.0'?><root><child/></root>");
    std::u16string result;
    EXPECT_THROW(TransformFictionBook(kFixtures + "book_utf8.fb2", notXslt, result), EFictionBookError);
}

TEST(FictionBookTransform, BookCannotReadOtherFiles)
{
    TempDir dir;
    const std::string secret = dir.File("secret.txt", "SECRET-CONTENT");
    // An external entity and an XInclude pointing at a local file.
    const std::string book = dir.File("xxe.fb2",
        "<?xml version='1.0'?>\n<!DOCTYPE FictionBook [<!ENTITY ext SYSTEM 'file://" + secret + "'>]>\n"
        "<FictionBook xmlns:xi='http://www.w3.org/2001/XInclude'><body><section>"
        "<p>before &ext; after</p><xi:include href='file://" + secret + "' parse='text'/>"
        "</section></body></FictionBook>");
    std::u16string result;
    if (TransformFictionBook(book, kStylesheet, result))
        EXPECT_EQ(ToUtf8(result).find("SECRET"), std::string::npos) << ToUtf8(result);
}

}  // namespace
