// The ring of text reads: template and script text read a few sectors at a time into one locked
// section, one request at a time, while their owners wait for it.
#include <algorithm>

#include "core/output_stream.h"
#include "crew/reply_text.h"
#include "crew/text_read_ring.h"
#include "port/numbered_data.h"
#include "port/sections.h"

namespace {

struct TextRequest {
    std::uint8_t source = 0;
    std::uint8_t state = TextRead::kFinished;
    std::int32_t value = 0;
};

struct Ring {
    TextRequest entries[kTextReadSlots];
    std::int32_t writeIndex = 0;
    std::int32_t readIndex = 0;
    std::int32_t outstanding = 0;
    std::int32_t section = -1;
    // Of the read in the section: where its text starts and how many bytes of it are there
    // (0: the position lay outside its file, there is no text).
    std::int32_t offset = 0;
    std::int32_t available = 0;
};
Ring g_ring;

constexpr std::int32_t kSectionBytes = kTextReadSectors * static_cast<std::int32_t>(kSectorSize);

// Starts the entry's read; false while the file layer refuses it (tried again next frame).
bool StartRead(const TextRequest& request) {
    const std::int32_t file =
        request.source == TextReadSource::kScriptLine ? kScriptTextFile : kPhraseFile;
    const std::int32_t position = request.value;
    const std::int32_t sector = position >> kSectorShift;
    g_ring.offset = position % static_cast<std::int32_t>(kSectorSize);
    // A file that is not there holds no position either.
    const std::int64_t size = Qeb_RSRC::FileSize(file);
    if (position < 0 || position >= size) {
        // Nothing to read: the read ends at once without text.
        if (cerr)
            *cerr << "StepTextReads: the position " << position << " lies outside file " << file
                  << "\n";
        g_ring.available = 0;
        SetSectionFlags(g_ring.section, SectionFlag::kLoaded);
        return true;
    }
    if (ReadFilePartToSection(g_ring.section, file, sector, kTextReadSectors) == 0) return false;
    const std::int64_t rest = size - (std::int64_t{sector} << kSectorShift) - g_ring.offset;
    g_ring.available =
        static_cast<std::int32_t>(std::min<std::int64_t>(rest, kSectionBytes - g_ring.offset));
    return true;
}

bool SectionLoaded() {
    return (GetSectionFlags(g_ring.section) & SectionFlag::kLoaded) != 0;
}

} // namespace

void InitReplyReads() {
    // The section of an earlier game went with that world (or with its sections memory).
    g_ring = Ring();
    g_ring.section = Allocate(kTextReadSectors);
    if (g_ring.section >= 0) SetSectionFlags(g_ring.section, SectionFlag::kLocked);
}

void ReleaseReplyReads() {
    if (g_ring.section >= 0) {
        ClearSectionFlags(g_ring.section, SectionFlag::kLocked | SectionFlag::kLoaded);
        DeAllocate(g_ring.section);
    }
    g_ring = Ring();
}

std::uint16_t QueueTextRead(std::int32_t position, std::uint8_t source) {
    // A full ring refuses: overwriting the oldest entry would leave its owner waiting for ever.
    // So does a ring without its section, which can read nothing.
    if (g_ring.outstanding == kTextReadSlots || g_ring.section < 0) return kNoTextRead;
    const std::int32_t at = g_ring.writeIndex;
    g_ring.entries[at] = {source, TextRead::kQueued, position};
    g_ring.writeIndex = (at + 1) % kTextReadSlots;
    ++g_ring.outstanding;
    return static_cast<std::uint16_t>(at);
}

void StepTextReads() {
    if (g_ring.outstanding == 0 || g_ring.section < 0) return;
    TextRequest& request = g_ring.entries[g_ring.readIndex];
    switch (request.state) {
    case TextRead::kQueued:
        if (StartRead(request)) request.state = TextRead::kReading;
        break;
    case TextRead::kReading:
    case TextRead::kCancelledReading:
        if (SectionLoaded()) ++request.state;
        break;
    case TextRead::kFinished:
        ReleaseTextRead();
        break;
    default:
        break;
    }
}

void ReleaseTextRead() {
    if (g_ring.outstanding == 0) return;
    if (g_ring.section >= 0) ClearSectionFlags(g_ring.section, SectionFlag::kLoaded);
    g_ring.entries[g_ring.readIndex].state = TextRead::kFinished;
    g_ring.readIndex = (g_ring.readIndex + 1) % kTextReadSlots;
    --g_ring.outstanding;
}

std::int32_t TextReadState(std::uint16_t entry) {
    return entry < kTextReadSlots ? g_ring.entries[entry].state : TextRead::kFinished;
}

void CancelTextRead(std::uint16_t entry) {
    if (entry >= kTextReadSlots) return;
    std::uint8_t& state = g_ring.entries[entry].state;
    if (state == TextRead::kQueued)
        state = TextRead::kFinished;
    else if (state != TextRead::kFinished)
        state = TextRead::kCancelledReading;
}

const std::uint8_t* ReadTextAt(std::int32_t* available) {
    *available = 0;
    if (g_ring.section < 0 || g_ring.offset < 0 || g_ring.available <= 0) return nullptr;
    auto* base = static_cast<const std::uint8_t*>(SectionAddress(g_ring.section));
    if (base == nullptr) return nullptr;
    *available = g_ring.available;
    return base + g_ring.offset;
}
