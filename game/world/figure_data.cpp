// The figures' files: the body table, the loaders of ANIM.ASC, the sequence files and the base
// limb models, the refresh of ANIM.ASC after its section moved, and the bounded readers of
// their entries.
#include "world/figure_data.h"

#include <algorithm>

#include "core/output_stream.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/sections.h"
#include "world/figure.h"
#include "world/figure_tables.h"

namespace ft = figure_tables;

std::int32_t g_FigureBodyTable[3] = {ft::kMaleSequenceFile, ft::kFemaleSequenceFile,
                                     ft::kDroidSequenceFile};

namespace {

// A loaded file: its section and the bytes of it that the file fills.
struct LoadedFile {
    std::int32_t section = -1;
    std::uint32_t size = 0;
};

struct FigureFiles {
    LoadedFile anim;
    LoadedFile bodies[ft::kBodyTypeCount];
    LoadedFile limbPack;
    std::int32_t baseModels[ft::kLimbCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1};
};
FigureFiles g_files;

// A bounded view of a loaded file; what lies outside it reads as 0 and does not hold.
struct FileView {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    bool Holds(std::uint64_t at, std::uint64_t bytes) const {
        return data != nullptr && at + bytes <= size;
    }
    std::uint8_t U8(std::uint64_t at) const { return Holds(at, 1) ? data[at] : 0; }
    std::int16_t I16(std::uint64_t at) const {
        return Holds(at, 2) ? static_cast<std::int16_t>(data[at] | data[at + 1] << 8) : 0;
    }
    std::uint32_t U32(std::uint64_t at) const {
        if (!Holds(at, 4)) return 0;
        return static_cast<std::uint32_t>(data[at]) |
               static_cast<std::uint32_t>(data[at + 1]) << 8 |
               static_cast<std::uint32_t>(data[at + 2]) << 16 |
               static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
};

// The file's bytes once its section is loaded.
FileView View(const LoadedFile& file) {
    if (file.section < 0 || (GetSectionFlags(file.section) & SectionFlag::kLoaded) == 0) return {};
    return {static_cast<const std::uint8_t*>(SectionAddress(file.section)), file.size};
}

const char* BodyName(std::int32_t body) {
    static const char* const kNames[] = {"MALE.SQS", "FEMALE.SQS", "DROID.SQS"};
    return body >= 0 && body < ft::kBodyTypeCount ? kNames[body] : "MALE.SQS";
}

void Report(std::int32_t body, const char* what, std::int32_t number) {
    if (cerr)
        *cerr << "Figure : body " << body << " (" << BodyName(body) << "): " << what << " "
              << number << " is not in the tables\n";
}

// Asks for a numbered file whole: the section and the file's bytes within it. Only a file the
// caller waits for is known to be in at once; the others are read while the game goes on and
// are used once their section says they are loaded.
LoadedFile LoadWhole(std::int32_t file, const char* name, bool wait) {
    const std::int32_t section = Qeb_RSRC::LoadResource(file);
    if (section == -1) {
        if (cerr)
            *cerr << "Figure : " << name << " (file " << file
                  << ") cannot be loaded: the figures stand still\n";
        return {};
    }
    if (wait) {
        WaitSectionRead(section);
        if ((GetSectionFlags(section) & SectionFlag::kLoaded) == 0) {
            if (cerr) *cerr << "Figure : " << name << " (file " << file << ") was not read\n";
            DeAllocate(section);
            return {};
        }
    }
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)} << kSectorShift;
    const std::int64_t size = std::clamp<std::int64_t>(Qeb_RSRC::FileSize(file), 0, room);
    return {section, static_cast<std::uint32_t>(size)};
}

void FreeFile(LoadedFile& file) {
    if (file.section >= 0 && (GetSectionFlags(file.section) & SectionFlag::kFree) == 0)
        DeAllocate(file.section);
    file = LoadedFile();
}

// An entry of one of the two tables of ANIM.ASC: its byte offset and where its bytes end.
struct AnimSpan {
    std::uint32_t at = 0;
    std::uint32_t end = 0;
};

// The u32 at `header` is the table's offset; its i16 offset table ends where its first entry
// begins. An entry's bytes end where the next entry of either table begins (or the file ends).
std::optional<AnimSpan> AnimEntry(std::uint32_t header, std::int32_t index) {
    const FileView anim = View(g_files.anim);
    const std::uint32_t table = anim.U32(header);
    const std::int32_t first = anim.I16(table);
    const std::int32_t count = first / 2;
    if (index < 0 || index >= count || !anim.Holds(table, static_cast<std::uint64_t>(first)))
        return std::nullopt;
    const std::int32_t offset = anim.I16(table + 2u * static_cast<std::uint32_t>(index));
    if (offset < 0 || !anim.Holds(std::uint64_t{table} + static_cast<std::uint32_t>(offset), 2))
        return std::nullopt;
    AnimSpan span{table + static_cast<std::uint32_t>(offset), anim.size};
    for (const std::uint32_t h : {4u, 8u}) {
        const std::uint32_t t = anim.U32(h);
        const std::int32_t n = std::max(anim.I16(t) / 2, 0);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t o = anim.I16(t + 2u * static_cast<std::uint32_t>(i));
            const std::uint64_t other =
                std::uint64_t{t} + static_cast<std::uint32_t>(std::max(o, 0));
            if (other > span.at && other < span.end) span.end = static_cast<std::uint32_t>(other);
        }
        if (t > span.at && t < span.end) span.end = t;
    }
    return span;
}

constexpr std::uint32_t kGroupTableWord = 4;
constexpr std::uint32_t kTransitionTableWord = 8;
// A sequence: its frame count, hold byte and flags, then 20 words a frame.
constexpr std::uint32_t kSequenceHead = 3;
constexpr std::uint32_t kFrameWords = 20;
constexpr std::uint32_t kRootOffsetsWord = 11;

std::optional<FigureSequence> LookUpSequence(std::int32_t body, std::int32_t sequence,
                                             bool report) {
    if (body < 0 || body >= ft::kBodyTypeCount) body = 0;
    const FileView file = View(g_files.bodies[body]);
    const std::uint32_t limbBlock = file.U32(0);
    // The per-sequence offsets fill the words between the first word and the limb block.
    const std::int64_t count =
        std::min<std::int64_t>(std::int64_t{limbBlock} - 1, file.size / 4 - 1);
    // A body file still on its way plays nothing yet.
    if (file.data == nullptr) return std::nullopt;
    if (sequence < 0 || sequence >= count) {
        if (report) Report(body, "sequence", sequence);
        return std::nullopt;
    }
    FigureSequence s;
    s.dataBody = body;
    s.word = file.U32(4u * (1u + static_cast<std::uint32_t>(sequence)));
    if (s.word == 0 && body != 0) {
        // Only MALE.SQS has this sequence: its frames play.
        std::optional<FigureSequence> male = LookUpSequence(0, sequence, report);
        if (!male) return std::nullopt;
        male->borrowed = true;
        return male;
    }
    const FileView data = View(g_files.bodies[s.dataBody]);
    const std::uint64_t at = 4ull * s.word;
    s.frameCount = static_cast<std::int32_t>(data.U32(at));
    s.hold = data.U8(at + 4);
    s.flags = data.U32(at + 8);
    if (s.word == 0 || s.frameCount <= 0 ||
        !data.Holds(
            at, 4ull * (kSequenceHead + kFrameWords * static_cast<std::uint64_t>(s.frameCount)))) {
        if (report) Report(body, "sequence", sequence);
        return std::nullopt;
    }
    return s;
}

std::optional<FigureTransitionEntry> LookUpTransition(std::int32_t sequence) {
    const std::optional<AnimSpan> span = AnimEntry(kTransitionTableWord, sequence);
    if (!span) return std::nullopt;
    const FileView anim = View(g_files.anim);
    FigureTransitionEntry e;
    e.group = anim.U8(span->at);
    e.byte1 = anim.U8(span->at + 1);
    e.byte2 = anim.U8(span->at + 2);
    if (e.group == kTerminalGroup) return e;
    e.pairCount = e.byte1;
    // A pair count that passes the entry's bytes is not followed.
    if (span->at + 2u + 2u * static_cast<std::uint32_t>(e.pairCount) > span->end)
        return std::nullopt;
    e.pairs = anim.data + span->at + 2;
    return e;
}

} // namespace

// ---- Loaders ----

void ResetFigureDefaults() {
    ReleaseCostumeModels();
    std::copy(ft::kBodySequenceFiles.begin(), ft::kBodySequenceFiles.end(), g_FigureBodyTable);
}

void LoadFigureSequences() {
    for (LoadedFile& f : g_files.bodies)
        FreeFile(f);
    FreeFile(g_files.anim);
    static const char* const kNames[] = {"MALE.SQS", "FEMALE.SQS", "DROID.SQS"};
    for (int body = 0; body < ft::kBodyTypeCount; ++body) {
        g_files.bodies[body] = LoadWhole(g_FigureBodyTable[body], kNames[body], false);
        g_FigureBodyTable[body] = g_files.bodies[body].section;
    }
    // The game waits for ANIM.ASC; one that cannot come is reported and the figures stand
    // still, rather than waiting for a section that never loads.
    g_files.anim = LoadWhole(ft::kAnimTableFile, "ANIM.ASC", true);
}

namespace {

// The base limb models' nodes still name the limb pack (the model cache may have freed and
// reused them since); those that do are given back.
void FreeBaseModels() {
    for (std::int32_t limb = 0; limb < ft::kLimbCount; ++limb) {
        std::int32_t& node = g_files.baseModels[limb];
        if (node >= 0 && ModelNodeList(node) != ModelList::kFree && g_files.limbPack.section >= 0) {
            const ModelNode& n = ModelNodeAt(node);
            if (n.section == g_files.limbPack.section && n.firstSector == -1 &&
                n.partOffset == ft::kBaseLimbWordOffsets[static_cast<std::size_t>(limb)]) {
                ReleaseModel(node);
                FreeModel(node);
            }
        }
        node = -1;
    }
    FreeFile(g_files.limbPack);
}

} // namespace

void LoadLimbModels() {
    FreeBaseModels();
    // The model cache readies the models once the pack is in.
    g_files.limbPack = LoadWhole(ft::kLimbPackFile, "the limb pack", false);
    if (g_files.limbPack.section < 0) return;
    for (std::int32_t limb = 0; limb < ft::kLimbCount; ++limb) {
        const std::int32_t word = ft::kBaseLimbWordOffsets[static_cast<std::size_t>(limb)];
        if (4u * static_cast<std::uint32_t>(word) >= g_files.limbPack.size) {
            if (cerr)
                *cerr << "Figure : the limb pack (file " << ft::kLimbPackFile << ") has no model "
                      << "for limb " << limb << "\n";
            continue;
        }
        g_files.baseModels[limb] = AddLoadedModel(g_files.limbPack.section, word, 0);
    }
}

void RefreshFigureData() {
    if (g_files.anim.section < 0) return;
    // The tables are offsets into the section, resolved at each use: only the notice goes.
    if (GetSectionFlags(g_files.anim.section) & SectionFlag::kMoved)
        ClearSectionFlags(g_files.anim.section, SectionFlag::kMoved);
}

void FreeFigureData() {
    ReleaseCostumeModels();
    FreeBaseModels();
    for (LoadedFile& f : g_files.bodies)
        FreeFile(f);
    FreeFile(g_files.anim);
}

// ---- Readers ----

bool FigureAnimationLoaded() {
    return g_files.anim.section >= 0;
}

std::int32_t FigureAnimationSection() {
    return g_files.anim.section;
}

std::optional<FigureGroupEntry> FindFigureGroup(std::int32_t body, std::int32_t group) {
    const std::optional<AnimSpan> span = AnimEntry(kGroupTableWord, group);
    const FileView anim = View(g_files.anim);
    if (span) {
        FigureGroupEntry e;
        e.firstSequence = anim.U8(span->at);
        e.count = anim.U8(span->at + 1);
        if (span->at + 2u + static_cast<std::uint32_t>(e.count) <= span->end) {
            e.members = anim.data + span->at + 2;
            return e;
        }
    }
    if (anim.data != nullptr) Report(body, "animation group", group);
    return std::nullopt;
}

std::optional<FigureTransitionEntry> PeekFigureTransition(std::int32_t sequence) {
    return LookUpTransition(sequence);
}

std::optional<FigureTransitionEntry> FindFigureTransition(std::int32_t body,
                                                          std::int32_t sequence) {
    std::optional<FigureTransitionEntry> e = LookUpTransition(sequence);
    if (!e && FigureAnimationLoaded()) Report(body, "transition of sequence", sequence);
    return e;
}

std::optional<FigureSequence> FindFigureSequence(std::int32_t body, std::int32_t sequence) {
    return LookUpSequence(body, sequence, true);
}

std::optional<FigureSequence> PeekFigureSequence(std::int32_t body, std::int32_t sequence) {
    return LookUpSequence(body, sequence, false);
}

std::uint32_t FigureFrameWord(const FigureSequence& sequence, std::int32_t frame, std::int32_t w) {
    const FileView data = View(g_files.bodies[sequence.dataBody]);
    const std::int32_t f = std::clamp(frame, 0, std::max(sequence.frameCount - 1, 0));
    return data.U32(4ull *
                    (sequence.word + kSequenceHead + kFrameWords * static_cast<std::uint32_t>(f) +
                     static_cast<std::uint32_t>(w)));
}

std::int32_t FigureLimbLength(std::int32_t body, std::int32_t index) {
    if (body < 0 || body >= ft::kBodyTypeCount) body = 0;
    const FileView file = View(g_files.bodies[body]);
    return static_cast<std::int32_t>(
        file.U32(4ull * (file.U32(0) + static_cast<std::uint32_t>(index))));
}

LongVector FigureSharedRootOffset(std::int32_t body, std::int32_t chain) {
    if (body < 0 || body >= ft::kBodyTypeCount) body = 0;
    const FileView file = View(g_files.bodies[body]);
    const std::uint32_t word =
        file.U32(4ull * (file.U32(0) + kRootOffsetsWord + static_cast<std::uint32_t>(chain)));
    LongVector v;
    UnpackVector10Signed(word, v.x, v.y, v.z);
    return {v.x * 2, v.y * 2, v.z * 2};
}

std::int32_t BaseLimbModel(std::int32_t limb) {
    return limb >= 0 && limb < ft::kLimbCount ? g_files.baseModels[limb] : -1;
}
