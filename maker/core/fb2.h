// FictionBook to plain text through the XSLT stylesheet (libxml2, libxslt).
#pragma once

#include <stdexcept>
#include <string>

namespace tovik {

// The transformation itself failed (both documents were read and parsed).
class EFictionBookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Applies the stylesheet to the book. A book that is not well-formed XML
// is read as far as libxml2's recovery makes it out. A book that declares
// no encoding is read as UTF-8, as XML has it, unless its bytes cannot be
// UTF-8: then as Windows-1251. False when either document cannot be opened
// or read, the stylesheet cannot be parsed, or nothing of the book can be
// recovered (no element, or no text comes out of what was recovered): the
// caller then hands the book on as it is (FictionBookWithoutPictures).
// Throws EFictionBookError when the stylesheet is no usable XSLT or the
// transformation fails. The result is UTF-16.
bool TransformFictionBook(const std::string& bookPath, const std::string& stylesheetPath,
                          std::u16string& result);

// The document without its binary elements (the pictures' base64), whether
// or not it is well-formed; everything else as it stands.
std::string WithoutBinaryElements(const std::string& data);

// The book as it is but for its binary elements, for a book that the
// stylesheet could not read: true, with that text, when the book holds
// such elements; false (text empty) when it holds none or cannot be read,
// and the book itself can go on.
bool FictionBookWithoutPictures(const std::string& bookPath, std::string& text);

}  // namespace tovik
