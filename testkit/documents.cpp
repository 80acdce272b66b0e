// MOCKUP.PCK: a sector per document text.
#include "testkit/documents.h"

#include <algorithm>
#include <cstring>

namespace kalv::testkit {

Bytes WriteDocuments(const std::vector<std::string>& texts) {
    // Document i starts at byte i * kDocumentSector, so the third begins at 4096; the size cap
    // keeps a long text out of the next document's sector.
    Bytes file(texts.size() * kDocumentSector, 0);
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::memcpy(file.data() + i * kDocumentSector, texts[i].data(),
                    std::min<std::size_t>(texts[i].size(), kDocumentSector));
    return file;
}

} // namespace kalv::testkit
