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

// Applies the stylesheet to the book. False when either document cannot be
// opened, read or parsed as XML (the caller then hands the book on as it
// is). Throws EFictionBookError when the stylesheet is no usable XSLT or
// the transformation fails. The result is UTF-16.
bool TransformFictionBook(const std::string& bookPath, const std::string& stylesheetPath,
                          std::u16string& result);

}  // namespace tovik
