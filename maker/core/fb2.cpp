// FictionBook step over libxml2 and libxslt.
//
// Both documents are read into memory and parsed without network access (a
// book that is not well-formed a second time in libxml2's recovery mode);
// the transformation runs with every file and network access of the
// stylesheet forbidden, so a book can make it read or write nothing.
#include "core/fb2.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/whole_file.h"

namespace tovik {

namespace {

// Runs a book through an XSLT stylesheet in memory and returns the text as UTF-16. Both files are
// read whole and parsed into trees, the stylesheet tree is compiled, and a transformation context
// ties it to the book. The result tree is then serialized to bytes and decoded. Library objects
// sit in owning pointers, so an early return or an exception frees them, and the order of their
// declarations sets the order of release. Library messages are silenced for the whole run, so
// failures show only as false or as an exception.
void SilentStructured(void*, const xmlError*) {}
void SilentGeneric(void*, const char*, ...) {}

// Keeps libxml2 and libxslt from writing their messages to standard error
// while the step runs.
class QuietErrors {
 public:
  QuietErrors() {
    xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(SilentStructured));
    xmlSetGenericErrorFunc(nullptr, SilentGeneric);
    xsltSetGenericErrorFunc(nullptr, SilentGeneric);
  }
  ~QuietErrors() {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
  }
};

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct StyleFree {
  void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct ContextFree {
  void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct PrefsFree {
  void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The largest document the step reads: far beyond any book with its
// pictures, and within what the parser takes in one piece.
constexpr size_t kMaxDocumentBytes = size_t(256) << 20;

// The encoding to read a document in when it names none itself. XML reads
// a document without a byte order mark or an encoding declaration as
// UTF-8; bytes that cannot be UTF-8 are the Windows-1251 of the books of
// the Russian world (and of Tovik). Null: the document's own (or XML's).
const char* UndeclaredEncoding(const std::string& data) {
  const auto starts = [&data](std::string_view prefix) {
    return data.compare(0, prefix.size(), prefix) == 0;
  };
  if (starts("\xEF\xBB\xBF") || starts("\xFE\xFF") || starts("\xFF\xFE") ||
      starts(std::string_view("\0<", 2)) || starts(std::string_view("<\0", 2)))
    return nullptr;
  if (starts("<?xml")) {
    const size_t end = data.find("?>");
    if (end != std::string::npos && data.substr(0, end).find("encoding") != std::string::npos) return nullptr;
  }
  return IsUtf8(data) ? nullptr : "WINDOWS-1251";
}

// The book with HTML's named character references (a "&nbsp;" or "&mdash;"
// that a book made from a web page carries over) written as numeric ones.
// XML knows only its own five names; the others make the book ill-formed,
// and libxml2's recovery drops them, gluing the words around them.
std::string WithHtmlEntitiesAsNumbers(const std::string& data) {
  std::string out;
  size_t copied = 0;
  for (size_t amp = data.find('&'); amp != std::string::npos; amp = data.find('&', amp + 1)) {
    size_t end = amp + 1;
    while (end < data.size() && end - amp <= 32 && std::isalnum(static_cast<unsigned char>(data[end]))) ++end;
    if (end == amp + 1 || end >= data.size() || data[end] != ';') continue;
    const std::string name = data.substr(amp + 1, end - amp - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    if (entity == nullptr) continue;
    out.append(data, copied, amp - copied);
    out += "&#" + std::to_string(entity->value) + ";";
    copied = end + 1;
  }
  if (copied == 0) return data;
  out.append(data, copied, std::string::npos);
  return out;
}

// The document element's tree; with `recover`, as much of a document that
// is not well-formed as libxml2 can make out. Null when there is none.
Doc ParseDocument(const std::string& data, bool recover) {
  int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (recover) options |= XML_PARSE_RECOVER;
  xmlDoc* doc =
      xmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, UndeclaredEncoding(data), options);
  if (doc && !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return Doc(doc);
}

bool ReadDocument(const std::string& path, std::string& data) {
  return ReadRegularFile(path, data, kMaxDocumentBytes) && !data.empty();
}

// Whether the text holds more than blanks and line ends.
bool HasText(const std::u16string& text) {
  return text.find_first_not_of(u" \t\r\n") != std::u16string::npos;
}

// The stylesheet applied to the book: the text, UTF-16. Throws
// EFictionBookError when the transformation fails.
std::u16string Transform(xsltStylesheet* style, xmlDoc* book, const std::string& bookPath) {
  std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
  std::unique_ptr<xsltTransformContext, ContextFree> context(xsltNewTransformContext(style, book));
  if (!prefs || !context) throw EFictionBookError("Недостаточно памяти для преобразования книги FictionBook.");
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
  xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

  Doc output(xsltApplyStylesheetUser(style, book, nullptr, nullptr, nullptr, context.get()));
  if (!output || context->state != XSLT_STATE_OK)
    throw EFictionBookError("Не удаётся преобразовать книгу FictionBook " + bookPath + ".");

  xmlChar* text = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&text, &length, output.get(), style) != 0)
    throw EFictionBookError("Не удаётся преобразовать книгу FictionBook " + bookPath + ".");
  std::u16string result;
  if (text) {
    result = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    xmlFree(text);
  }
  return result;
}

// Where the tag that begins at `lt` (a "<") is the start tag of a binary
// element ("<binary", with or without a namespace prefix): the length of
// its name and the position just after the tag. False otherwise.
bool BinaryStartTag(const std::string& data, size_t lt, size_t& nameLength, size_t& after) {
  size_t name = lt + 1;
  size_t p = name;
  while (p < data.size() && (std::isalnum(static_cast<unsigned char>(data[p])) || data[p] == '_' ||
                             data[p] == '-' || data[p] == '.'))
    ++p;
  if (p < data.size() && data[p] == ':') name = p + 1;
  if (data.compare(name, 6, "binary") != 0) return false;
  p = name + 6;
  if (p >= data.size() ||
      !(std::isspace(static_cast<unsigned char>(data[p])) || data[p] == '>' || data[p] == '/'))
    return false;
  const size_t gt = data.find('>', p);
  if (gt == std::string::npos) return false;
  nameLength = p - (lt + 1);
  after = gt + 1;
  return true;
}

}  // namespace

bool TransformFictionBook(const std::string& bookPath, const std::string& stylesheetPath,
                          std::u16string& result) {
  result.clear();
  QuietErrors quiet;

  std::string bookData, styleData;
  if (!ReadDocument(bookPath, bookData)) return false;
  Doc book = ParseDocument(bookData, false);
  // Not well-formed: what libxml2 recovers of it.
  const bool recovered = !book;
  if (recovered) book = ParseDocument(WithHtmlEntitiesAsNumbers(bookData), true);
  if (!book || !ReadDocument(stylesheetPath, styleData)) return false;
  Doc styleDoc = ParseDocument(styleData, false);
  if (!styleDoc) return false;

  // The stylesheet object takes over its document.
  std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
  if (!style) throw EFictionBookError("Файл FB2_2_txt.xml не является пригодной таблицей стилей XSLT.");
  styleDoc.release();

  std::u16string text = Transform(style.get(), book.get(), bookPath);
  // A recovered book that gives no text is not read at all.
  if (recovered && !HasText(text)) return false;
  result = std::move(text);
  return true;
}

std::string WithoutBinaryElements(const std::string& data) {
  std::string out;
  size_t copied = 0;
  size_t nameLength = 0, after = 0;
  for (size_t lt = data.find('<'); lt != std::string::npos; lt = data.find('<', lt + 1)) {
    if (!BinaryStartTag(data, lt, nameLength, after)) continue;
    size_t end = after;
    if (data[after - 2] != '/') {
      // The content is text without markup: it ends at the next tag, the
      // element's end tag, or whatever follows a binary element left open.
      end = data.find('<', after);
      if (end == std::string::npos) end = data.size();
      const size_t gt = data.find('>', end);
      if (gt != std::string::npos && data.compare(end, 2, "</") == 0 &&
          data.compare(end + 2, nameLength, data, lt + 1, nameLength) == 0 &&
          data.find_first_not_of(" \t\r\n", end + 2 + nameLength) == gt)
        end = gt + 1;
    }
    out.append(data, copied, lt - copied);
    copied = end;
    lt = end - 1;
  }
  if (copied == 0) return data;
  out.append(data, copied, std::string::npos);
  return out;
}

bool FictionBookWithoutPictures(const std::string& bookPath, std::string& text) {
  text.clear();
  std::string data;
  if (!ReadDocument(bookPath, data)) return false;
  text = WithoutBinaryElements(data);
  if (text.size() == data.size()) {
    text.clear();
    return false;
  }
  return true;
}

}  // namespace tovik
