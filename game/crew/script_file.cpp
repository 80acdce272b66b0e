// The script file: loading SCRIPT.OUT, its trigger lists, the header fields and the
// bounds-checked reads of the bytecode.
#include <algorithm>
#include <iterator>

#include "core/output_stream.h"
#include "crew/script_machine.h"
#include "port/numbered_data.h"
#include "port/sections.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"

// Header offsets and cursors count from bytes, so they mean nothing once another file is attached;
// AttachScriptFile resets the contexts that hold them.
ScriptFile g_ScriptFile;
// The array index is the script number, so a node needs no number of its own. With one link each,
// a script can stand in only one list at a time.
ScriptTrigger g_ScriptLinks[kScriptCount];
ScriptTrigger* g_DutyRoutines = nullptr;
ScriptTrigger* g_LeisureRoutines = nullptr;
std::uint32_t g_ScriptGlobals[kScriptGlobalCount];
const char* g_ScriptFault = nullptr;

namespace {

// Reads without a bounds check, so the caller must know that four bytes lie at the offset. Bytes
// 10 0C 00 00 (hex) give 0x0C10, or 3088; the cast keeps a top byte of 0x80 or more from shifting
// into the sign bit.
std::uint32_t FileWord(std::uint32_t at) {
    const std::uint8_t* b = g_ScriptFile.bytes + at;
    return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24;
}

// Where script n's header lies, or kNoScriptHeader; the table itself must be there.
std::uint32_t HeaderAt(std::int32_t script) {
    // The whole table of 800 * 4 = 3200 bytes must be present, so this one test covers the read of
    // any entry.
    if (script < 0 || script >= kScriptCount || g_ScriptFile.size < kScriptTableBytes)
        return kNoScriptHeader;
    const std::uint32_t offset = FileWord(static_cast<std::uint32_t>(script) * 4);
    return offset == 0 ? kNoScriptHeader : offset;
}

// A header that fits in the file with at least one byte of its condition after it.
bool HeaderFits(std::uint32_t offset) {
    // The first test keeps the unsigned subtraction from wrapping. In a file of 5000 bytes, offset
    // 4988 leaves 12 bytes and passes, while 4989 leaves 11 and fails.
    return offset < g_ScriptFile.size && g_ScriptFile.size - offset > kScriptHeaderBytes;
}

// Links and heads are emptied together because the nodes are reused for the next file: a head left
// over would still lead into the old lists.
void ClearLists() {
    for (ScriptTrigger& link : g_ScriptLinks)
        link.next = nullptr;
    for (ItemKind& kind : g_ItemKinds)
        kind.scripts = nullptr;
    for (Location& location : g_Locations)
        location.scripts = nullptr;
    for (WorldObject& object : g_WorldObjects)
        object.scripts = nullptr;
    for (std::int32_t c = 0; c < 64; ++c)
        CharacterScripts(c) = nullptr;
    for (std::int32_t g = 0; g < kScriptGroupCount; ++g)
        GroupScripts(g) = nullptr;
    GlobalScripts() = nullptr;
    g_DutyRoutines = nullptr;
    g_LeisureRoutines = nullptr;
}

} // namespace

// An offset returned here has its whole header inside the file, which the header accessors below
// rely on, as they check nothing themselves.
std::uint32_t GetScript(std::int32_t script) {
    const std::uint32_t offset = HeaderAt(script);
    return offset != kNoScriptHeader && HeaderFits(offset) ? offset : kNoScriptHeader;
}

std::int32_t ScriptNumberOf(const ScriptTrigger* node) {
    if (node < g_ScriptLinks || node >= g_ScriptLinks + kScriptCount) return -1;
    return static_cast<std::int32_t>(node - g_ScriptLinks);
}

// Searches the table from 0, so of two scripts sharing a header the lower number is given. The
// value for no header is turned away first, since GetScript gives the same value for an empty slot
// and the search would match it.
std::int32_t ScriptNumberOf(std::uint32_t header) {
    if (header == kNoScriptHeader) return -1;
    for (std::int32_t n = 0; n < kScriptCount; ++n)
        if (GetScript(n) == header) return n;
    return -1;
}

std::uint16_t ScriptFlags(std::uint32_t header) {
    return static_cast<std::uint16_t>(g_ScriptFile.bytes[header] | g_ScriptFile.bytes[header + 1]
                                                                       << 8);
}

// Writes into the loaded bytes themselves, so the flags change for everyone who reads this header
// and last only as long as these bytes.
void SetScriptFlags(std::uint32_t header, std::uint16_t flags) {
    g_ScriptFile.bytes[header] = static_cast<std::uint8_t>(flags);
    g_ScriptFile.bytes[header + 1] = static_cast<std::uint8_t>(flags >> 8);
}

std::uint8_t ScriptEvent(std::uint32_t header) {
    return g_ScriptFile.bytes[header + 8];
}

std::uint8_t& ScriptRepeat(std::uint32_t header) {
    return g_ScriptFile.bytes[header + 9];
}

std::uint8_t& ScriptRunsLeft(std::uint32_t header) {
    return g_ScriptFile.bytes[header + 10];
}

void ScriptFault(const char* reason) {
    if (g_ScriptFault == nullptr) g_ScriptFault = reason;
}

std::uint8_t ReadByte(std::uint32_t& cursor) {
    if (cursor >= g_ScriptFile.size) {
        // The cursor stays where it is, so further reads there also give 0.
        ScriptFault("the bytecode leaves the file");
        return 0;
    }
    return g_ScriptFile.bytes[cursor++];
}

std::uint16_t ReadWord(std::uint32_t& cursor) {
    // The low byte is read in a statement of its own because the operands of | have no fixed
    // order. Bytes 34 12 (hex) give 0x1234.
    const std::uint16_t low = ReadByte(cursor);
    return static_cast<std::uint16_t>(low | ReadByte(cursor) << 8);
}

std::uint32_t ReadDword(std::uint32_t& cursor) {
    const std::uint32_t low = ReadWord(cursor);
    return low | std::uint32_t{ReadWord(cursor)} << 16;
}

void AttachScript(std::int32_t script) {
    const std::uint32_t header = GetScript(script);
    if (header == kNoScriptHeader) return;
    ScriptTrigger* node = &g_ScriptLinks[script];
    // The high byte of the trigger picks the kind of list and the low byte the entry, 0 to 255. A
    // low byte of 7 under VK_LOCATION means location 7.
    const std::uint32_t trigger = g_ScriptFile.bytes[header + 2] | g_ScriptFile.bytes[header + 3]
                                                                       << 8;
    const std::int32_t index = static_cast<std::int32_t>(trigger & 0xFF);
    switch (trigger >> 8) {
    case VK_ITEMKIND:
        AttachItemKindScript(index, node);
        break;
    case VK_CHARACTER:
        if (index < 64) PushScriptTrigger(CharacterScripts(index), node);
        break;
    case VK_LOCATION:
        AttachLocationScript(index, node);
        break;
    case VK_OBJECT:
        if (index < kWorldObjectCount) AttachObjectScript(g_WorldObjects[index], node);
        break;
    case VK_GROUP:
        if (index < kScriptGroupCount) PushScriptTrigger(GroupScripts(index), node);
        break;
    case VK_GLOBAL:
    // Both kinds share one list, and the index plays no part.
    case VK_STATION:
        PushScriptTrigger(GlobalScripts(), node);
        break;
    case VK_ROUTINE_A:
    case VK_ROUTINE_B:
        PushScriptTrigger(trigger >> 8 == VK_ROUTINE_A ? g_DutyRoutines : g_LeisureRoutines, node);
        // Routines are armed as they are attached; the other kinds keep the armed bit that their
        // header holds.
        SetScriptFlags(header, ScriptFlags(header) | ScriptFlag::kArmed);
        break;
    default:
        break;
    }
}

void AttachAllScripts() {
    ClearLists();
    for (std::int32_t n = 0; n < kScriptCount; ++n) {
        // HeaderAt is used instead of GetScript to tell an empty slot, passed over silently, from
        // an offset that does not fit, which is reported.
        const std::uint32_t offset = HeaderAt(n);
        if (offset != kNoScriptHeader && !HeaderFits(offset)) {
            if (cerr)
                *cerr << "Scripts : script " << n << " at " << offset
                      << " does not fit in the file: it counts as none\n";
            continue;
        }
        AttachScript(n);
    }
    const std::uint32_t first = GetScript(0);
    if (first != kNoScriptHeader) SetScriptFlags(first, ScriptFlags(first) | ScriptFlag::kArmed);
}

void AttachScriptFile(std::uint8_t* bytes, std::uint32_t size) {
    g_ScriptFile.bytes = bytes;
    // Without bytes the size must be 0, so that each bounds test fails and every list stays empty.
    g_ScriptFile.size = bytes != nullptr ? size : 0;
    std::fill(std::begin(g_ScriptGlobals), std::end(g_ScriptGlobals), 0u);
    AttachAllScripts();
    // The records are blanked before the free list is built, because blanking also wipes the next
    // reference that chains them.
    for (ScriptInfo& record : g_ScriptPool)
        record = ScriptInfo();
    for (std::int32_t c = 0; c < 64; ++c)
        OwnScriptContext(c) = ScriptInfo();
    RunningScripts() = ScriptRef();
    g_FreeScripts = ScriptRef();
    for (ScriptInfo& record : g_ScriptPool)
        PushScriptNode(g_FreeScripts, record);
    g_PendingWorldState = 0;
}

void ReleaseScriptFile() {
    // Lists and contexts let go of the bytes before their section is freed. The section and
    // generation fields survive this call and are used just below.
    AttachScriptFile(nullptr, 0);
    // The section number counts only within the generation it was taken from; after a change it
    // could name a section belonging to something else.
    if (g_ScriptFile.section >= 0 && g_ScriptFile.generation == SectionsGeneration()) {
        ClearSectionFlags(g_ScriptFile.section, SectionFlag::kLocked);
        DeAllocate(g_ScriptFile.section);
    }
    g_ScriptFile = ScriptFile();
}

std::int32_t LoadScriptFile() {
    ReleaseScriptFile();
    const std::int32_t section = Qeb_RSRC::LoadResource(kScriptFileNumber);
    if (section == -1) {
        if (cerr)
            *cerr << "LoadScriptFile : SCRIPT.OUT cannot be loaded: the story has no scripts\n";
        return 0;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(SetSectionFlags(section, SectionFlag::kLocked));
    WaitSectionRead(section);
    if ((GetSectionFlags(section) & SectionFlag::kLoaded) == 0 || bytes == nullptr) {
        if (cerr) *cerr << "LoadScriptFile : SCRIPT.OUT was not read\n";
        // A failed read gives back the lock and the section, leaving the empty state that
        // ReleaseScriptFile made.
        ClearSectionFlags(section, SectionFlag::kLocked);
        DeAllocate(section);
        return 0;
    }
    const std::int64_t fileSize = Qeb_RSRC::FileSize(kScriptFileNumber);
    // The sector count is taken as unsigned 16 bits, so 32768 or more does not turn negative. The
    // clamp then keeps the size within the section and makes a negative file size 0.
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)} << kSectorShift;
    AttachScriptFile(bytes,
                     static_cast<std::uint32_t>(std::clamp<std::int64_t>(fileSize, 0, room)));
    g_ScriptFile.section = section;
    g_ScriptFile.generation = SectionsGeneration();
    return 1;
}
