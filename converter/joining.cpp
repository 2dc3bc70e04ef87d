#include "joining.h"

namespace muldo {

int AnalyseParagraphs(Document& doc, int second) { return 0; }

int JoinLines(Document& doc) { return 1; }

}  // namespace muldo
