// FictionBook step over libxml2 and libxslt.
//
// Both documents are read into memory and parsed without network access;
// the transformation runs with every file and network access of the
// stylesheet forbidden, so a book can make it read or write nothing.
#include "core/fb2.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

#include "core/cp1251.h"
#include "core/whole_file.h"

namespace tovik {

namespace {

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

Doc ParseFile(const std::string& path) {
  std::string data;
  if (!ReadRegularFile(path, data, kMaxDocumentBytes) || data.empty()) return nullptr;
  const int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* doc = xmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, options);
  if (doc && !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return Doc(doc);
}

}  // namespace

bool TransformFictionBook(const std::string& bookPath, const std::string& stylesheetPath,
                          std::u16string& result) {
  result.clear();
  QuietErrors quiet;

  Doc book = ParseFile(bookPath);
  if (!book) return false;
  Doc styleDoc = ParseFile(stylesheetPath);
  if (!styleDoc) return false;

  // The stylesheet object takes over its document.
  std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
  if (!style) throw EFictionBookError("FB2_2_txt.xml: not a usable XSLT stylesheet");
  styleDoc.release();

  std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
  std::unique_ptr<xsltTransformContext, ContextFree> context(
      xsltNewTransformContext(style.get(), book.get()));
  if (!prefs || !context) throw EFictionBookError("FictionBook transformation: out of memory");
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
  xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

  Doc output(xsltApplyStylesheetUser(style.get(), book.get(), nullptr, nullptr, nullptr, context.get()));
  if (!output || context->state != XSLT_STATE_OK)
    throw EFictionBookError("FictionBook transformation failed: " + bookPath);

  xmlChar* text = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&text, &length, output.get(), style.get()) != 0)
    throw EFictionBookError("FictionBook transformation failed: " + bookPath);
  if (text) {
    result = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    xmlFree(text);
  }
  return true;
}

}  // namespace tovik
