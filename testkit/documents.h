// A writer of MOCKUP.PCK, the documents that printouts, notes and documents show: one
// 2048-byte sector per document, its text (with the screen text's control bytes) followed by
// zeros. A text of 2048 bytes or more fills its sector without a terminating zero (cut there).
//
//     Bytes file = WriteDocuments({"Duty roster\n...", "Maintenance note\n..."});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

constexpr std::uint32_t kDocumentSector = 2048;

Bytes WriteDocuments(const std::vector<std::string>& texts);

} // namespace kalv::testkit
