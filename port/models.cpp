// The model cache: nodes on five lists, models loaded into sections at the end of each frame,
// each part relocated and checked once, its textures made resident.
#include "port/models.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/sections.h"

namespace {

// Keeps a fixed pool of model nodes and moves each model through queued, loading, in use, released
// and free. A request only queues a model; ServiceModelCache starts its load and, once the section
// is loaded, relocates and checks its parts. ReleaseModel keeps a usable model on the released
// list, where a new request can take it back until FreeModel gives up its textures and section.
// Only a model's first part is on a list; later parts hang from it by nextPart and count as kNone.
// The links in g_nodes, g_lists and g_onList must agree, so list changes go through Append, Unlink
// and MoveTo.
constexpr int kListCount = 5;

// Both ends are -1 when the list is empty, and neither is otherwise.
struct NodeList {
    std::int16_t head = -1;
    std::int16_t tail = -1;
};

// There is one element more than the pool has nodes. ResetModelCache leaves it off the free list,
// so AllocModelNode never takes it from there.
ModelNode g_nodes[kModelNodeCount + 1];
NodeList g_lists[kListCount];
ModelList g_onList[kModelNodeCount + 1];

bool IsNode(std::int32_t index) {
    return index >= 0 && index < kModelNodeCount;
}

NodeList& ListOf(ModelList list) {
    return g_lists[static_cast<int>(list)];
}

// The node must be on no list, since its links are overwritten without being undone. Adding at the
// tail keeps a list in order of arrival, so the head of the released list is the model released
// longest ago.
void Append(ModelList list, int index) {
    NodeList& l = ListOf(list);
    ModelNode& node = g_nodes[index];
    node.next = -1;
    node.previous = l.tail;
    if (l.tail >= 0)
        g_nodes[l.tail].next = static_cast<std::int16_t>(index);
    else
        l.head = static_cast<std::int16_t>(index);
    l.tail = static_cast<std::int16_t>(index);
    g_onList[index] = list;
}

// Does nothing for a node that is on no list, such as a later part. nextPart is left alone, so a
// model's parts stay attached while its first node changes lists.
void Unlink(int index) {
    const ModelList list = g_onList[index];
    if (list == ModelList::kNone) return;
    NodeList& l = ListOf(list);
    ModelNode& node = g_nodes[index];
    if (node.previous >= 0)
        g_nodes[node.previous].next = node.next;
    else
        l.head = node.next;
    if (node.next >= 0)
        g_nodes[node.next].previous = node.previous;
    else
        l.tail = node.previous;
    node.next = node.previous = -1;
    g_onList[index] = ModelList::kNone;
}

void MoveTo(ModelList list, int index) {
    Unlink(index);
    Append(list, index);
}

// Calls `step` for the node and each later part.
template <typename Step> void ForEachPart(int index, Step step) {
    for (int part = index; part >= 0;) {
        // The next part is read before the step, so the step may free or relink this one. Parts
        // that the step adds behind it are not visited; RelocateModel has its own loop for that.
        const int next = g_nodes[part].nextPart;
        step(part);
        part = next;
    }
}

// Calls `step` for every node of a list, in order; the step may move the node elsewhere.
template <typename Step> void ForEachOnList(ModelList list, Step step) {
    for (int index = ListOf(list).head; index >= 0;) {
        // Taking the successor first lets the step move this node, but the step must not move the
        // successor itself, or the walk would go on in another list.
        const int next = g_nodes[index].next;
        step(index);
        index = next;
    }
}

std::size_t SectionBytes(std::int32_t section) {
    if (section < 0 || section >= kSectionCount) return 0;
    // The sector count is widened without its sign, so 0x8000 sectors count as 32768 and not as a
    // negative number.
    return static_cast<std::size_t>(static_cast<std::uint16_t>(g_SectionRecords[section].sectors)) *
           kSectorSize;
}

std::uint8_t* SectionData(std::int32_t section) {
    if (section < 0 || section >= kSectionCount) return nullptr;
    return static_cast<std::uint8_t*>(SectionAddress(section));
}

// partOffset counts 4-byte words from the start of the section: 40 means byte 160.
std::size_t PartBytes(const ModelNode& node) {
    return 4 * static_cast<std::size_t>(node.partOffset);
}

// The address of the part's header in its section; null when the section has no room for it.
std::uint8_t* HeaderAt(const ModelNode& node) {
    std::uint8_t* const data = SectionData(node.section);
    if (data == nullptr || PartBytes(node) + ModelHeader::kSize > SectionBytes(node.section))
        return nullptr;
    return data + PartBytes(node);
}

// A reader of the node's part over its whole section.
ModelReader PartReader(const ModelNode& node) {
    const std::size_t offset = PartBytes(node);
    // The start of the section is worked back from the cached header address, so node.data must
    // not be null and must follow the section when it moves.
    return ModelReader(node.data - offset, SectionBytes(node.section), offset);
}

// Whether the part passed its check, so that its tables can be trusted.
bool Trusted(const ModelNode& node) {
    return (node.flags & ModelFlag::kReady) != 0 && (node.flags & ModelFlag::kDamaged) == 0 &&
           node.data != nullptr;
}

void Report(const ModelNode& node, const char* what) {
    if (cerr == nullptr) return;
    *cerr << "Model [" << static_cast<int>(node.file) << ":" << node.firstSector << ":"
          << node.sectors << "] " << what << " (models.cpp)\n";
}

// The node's texture ids as used: subtexture ids as the current variant of their slot.
std::vector<ResourceId> TextureIds(const ModelNode& node) {
    // The count is used as it stands, to reserve memory and to loop, so callers must test Trusted
    // first: only CheckModel has bounded it by the section.
    const ModelReader reader = PartReader(node);
    const std::uint64_t list = reader.Dword(ModelHeader::kTextures);
    const std::uint32_t count = reader.U32(list);
    std::vector<ResourceId> ids;
    ids.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        ids.push_back(RemapSubTexture(reader.U32(list + 4 + 4ull * i)));
    return ids;
}

// Takes the node that a released model of this file and first sector still has, back to the
// in-use list; -1 when there is none.
int TakeBackReleased(std::int32_t file, std::int32_t firstSector) {
    for (int index = ListOf(ModelList::kReleased).head; index >= 0; index = g_nodes[index].next) {
        const ModelNode& node = g_nodes[index];
        // The request is narrowed the same way InitNode stores it, or large values would not
        // match: first sector 40000 is kept as -25536.
        if (node.file != static_cast<std::uint8_t>(file) ||
            node.firstSector != static_cast<std::int16_t>(firstSector))
            continue;
        // Moving the node changes its next link, which is harmless only because the loop is left
        // right after.
        MoveTo(ModelList::kInUse, index);
        // The parts keep kReady, their section and their textures, so a model taken back needs no
        // new load.
        ForEachPart(index, [](int part) { g_nodes[part].flags &= ~ModelFlag::kReleased; });
        return index;
    }
    return -1;
}

void InitNode(int index, std::int32_t file, std::int32_t firstSector, std::int32_t sectors,
              std::int32_t userValue, std::uint8_t flags) {
    ModelNode& node = g_nodes[index];
    // Resets the links and nextPart too, so this may only be called on a node that is off every
    // list, and before it is appended or chained.
    node = {};
    node.file = static_cast<std::uint8_t>(file);
    node.firstSector = static_cast<std::int16_t>(firstSector);
    node.sectors = static_cast<std::int16_t>(sectors);
    node.userValue = static_cast<std::uint8_t>(userValue);
    node.flags = flags;
}

// Whether a node other than `index` and its parts, on the loading, in-use or released list,
// keeps data in the section.
bool SectionUsedElsewhere(int index, std::int16_t section) {
    bool used = false;
    // Queued models are left out because they get their section only when LoadModel succeeds.
    for (ModelList list : {ModelList::kLoading, ModelList::kInUse, ModelList::kReleased}) {
        ForEachOnList(list, [&](int first) {
            if (first == index) return;
            ForEachPart(first, [&](int part) { used = used || g_nodes[part].section == section; });
        });
    }
    return used;
}

// The part's header is made usable where it lies, checked, and its textures made resident;
// a further part named by dword 19 gets a node of its own after this one.
void RelocatePart(int index) {
    ModelNode& node = g_nodes[index];
    node.data = HeaderAt(node);
    StopReloc(node.section);
    // The part becomes ready even if it turns out damaged, so that waiting for it ends; kDamaged
    // then keeps it out of Trusted. LoadModelTextures below also needs kReady to be set already.
    node.flags =
        static_cast<std::uint8_t>((node.flags & ~ModelFlag::kNotRelocated) | ModelFlag::kReady);
    if (node.data == nullptr) {
        node.flags |= ModelFlag::kDamaged;
        Report(node, "damaged: no data");
        return;
    }
    const ModelReader reader = PartReader(node);
    // The check must come before the textures, since TextureIds takes the list's count on trust.
    if (CheckModelReported(reader, node.file, node.firstSector, node.sectors))
        LoadModelTextures(index);
    else
        node.flags |= ModelFlag::kDamaged;
    if (!reader.HasHeader()) return;

    std::uint8_t* const nextWord = HeaderAt(node) + 4 * ModelHeader::kNextPart;
    const std::uint32_t next = reader.Dword(ModelHeader::kNextPart);
    if (next == 0) return;
    // Parts follow one another, so that a chain cannot come back to a part it has passed.
    int added = kModelGuardNode;
    // `next` counts words from the start of the section, like partOffset. A part at 0 that names
    // 40 puts the next header at byte 160, so the section needs at least 240 bytes.
    if (next <= static_cast<std::uint32_t>(node.partOffset) ||
        4ull * next + ModelHeader::kSize > SectionBytes(node.section)) {
        Report(node, "damaged: next part outside the section");
    } else {
        added = AllocModelNode();
        if (added == kModelGuardNode) Report(node, "has no free node for its next part");
    }
    if (added == kModelGuardNode) {
        // The dword is cleared in the section itself, so the header no longer names a part that
        // has no node.
        std::memset(nextWord, 0, 4);
        return;
    }
    ModelNode& part = g_nodes[added];
    InitNode(added, node.file, node.firstSector, node.sectors, node.userValue,
             ModelFlag::kNotRelocated);
    part.section = node.section;
    part.partOffset = static_cast<std::int32_t>(next);
    // The new part goes between this node and the part that followed it: adding 12 to the chain 3,
    // 7 gives 3, 12, 7.
    part.nextPart = node.nextPart;
    node.nextPart = static_cast<std::int16_t>(added);
    const std::uint32_t word = static_cast<std::uint32_t>(added);
    // The node index replaces the word offset in the header, low byte first, as U32 reads it: node
    // 12 is stored as 0C 00 00 00.
    for (int b = 0; b < 4; ++b)
        nextWord[b] = static_cast<std::uint8_t>(word >> (8 * b));
}

// Relocates the node and every part after it, including parts that relocation adds.
void RelocateModel(int index) {
    // nextPart is read after RelocatePart has run, so a part it has just added is the next one
    // visited.
    for (int part = index; part >= 0; part = g_nodes[part].nextPart) {
        // A part must not be relocated twice: its next-part dword may hold a node index by then,
        // which would be read as an offset.
        if (g_nodes[part].flags & ModelFlag::kNotRelocated) RelocatePart(part);
    }
}

// A model whose file has no data is made ready, so that nobody waits for it, and never drawn.
void FailForGood(int index) {
    // With kReady and kDamaged both set, ModelNodeWaitState answers kReady while DrawableModel
    // gives nothing. On the in-use list the node can still be released and freed like others.
    Report(g_nodes[index], "damaged: no data");
    ForEachPart(index, [](int part) {
        ModelNode& node = g_nodes[part];
        node.flags = static_cast<std::uint8_t>(
            (node.flags & ~(ModelFlag::kQueued | ModelFlag::kNotRelocated)) | ModelFlag::kReady |
            ModelFlag::kDamaged);
    });
    MoveTo(ModelList::kInUse, index);
}

// The section of the moved bit's nodes: every part's cached address follows the section.
void FollowMovedSections() {
    // The moved bit belongs to the section, which several parts and models may share. It is
    // cleared only after both lists are walked; clearing it at the first node would leave the
    // others with the old address. A section noted twice is just cleared twice.
    std::vector<std::int16_t> moved;
    for (ModelList list : {ModelList::kInUse, ModelList::kReleased}) {
        ForEachOnList(list, [&](int first) {
            ForEachPart(first, [&](int index) {
                ModelNode& node = g_nodes[index];
                if (node.section < 0 || node.data == nullptr ||
                    (GetSectionFlags(node.section) & SectionFlag::kMoved) == 0)
                    return;
                node.data = HeaderAt(node);
                moved.push_back(node.section);
            });
        });
    }
    for (std::int16_t section : moved)
        ClearSectionFlags(section, SectionFlag::kMoved);
}

} // namespace

ModelNode& ModelNodeAt(int index) {
    return g_nodes[index];
}

std::optional<ModelReader> DrawableModel(int index) {
    if (!IsNode(index)) return std::nullopt;
    const ModelNode& node = g_nodes[index];
    // Damage outweighs both flags, so a model that FailForGood made ready is still refused.
    if ((node.flags & (ModelFlag::kReady | ModelFlag::kDrawable)) == 0 ||
        (node.flags & ModelFlag::kDamaged) != 0 || node.data == nullptr || node.section < 0 ||
        node.section >= kSectionCount)
        return std::nullopt;
    const ModelReader reader = PartReader(node);
    // A part shown before it was relocated has not been checked yet.
    if ((node.flags & ModelFlag::kReady) == 0 && !CheckModel(reader).empty()) return std::nullopt;
    return reader;
}

std::int16_t ModelListHead(ModelList list) {
    return list == ModelList::kNone ? -1 : ListOf(list).head;
}

ModelList ModelNodeList(int index) {
    return IsNode(index) ? g_onList[index] : ModelList::kNone;
}

// Only the bookkeeping is reset: no section is deallocated and no texture released here. The free
// list is filled in index order, so the first node handed out afterwards is 0.
void ResetModelCache() {
    for (NodeList& list : g_lists)
        list = {};
    for (int index = 0; index <= kModelNodeCount; ++index)
        g_onList[index] = ModelList::kNone;
    for (int index = 0; index < kModelNodeCount; ++index) {
        g_nodes[index].flags = 0;
        g_nodes[index].nextPart = -1;
        Append(ModelList::kFree, index);
    }
    g_nodes[kModelGuardNode].flags = 0;
    g_nodes[kModelGuardNode].nextPart = -1;
}

// The node comes back on no list. The caller must append it or chain it to another part, or it is
// lost to the pool. Released models are given up only when the free list is empty, and
// kModelGuardNode is the answer when even that frees nothing.
int AllocModelNode() {
    if (ListOf(ModelList::kFree).head < 0) FreeUnusedModels();
    const int index = ListOf(ModelList::kFree).head;
    if (index < 0) return kModelGuardNode;
    Unlink(index);
    return index;
}

// Only released models are reused: asking again for one that is queued, loading or in use gives a
// second node with its own load. The answer is -1 when no node can be had.
std::int32_t RequestModel(std::int32_t file, std::int32_t firstSector, std::int32_t sectors,
                          std::int32_t userValue) {
    const int reused = TakeBackReleased(file, firstSector);
    if (reused >= 0) return reused;
    const int index = AllocModelNode();
    if (index == kModelGuardNode) return -1;
    InitNode(index, file, firstSector, sectors, userValue,
             ModelFlag::kQueued | ModelFlag::kNotRelocated);
    Append(ModelList::kQueued, index);
    return index;
}

// `parts` holds the user value, the number of parts and then one word offset per part; the offsets
// are replaced by node indices, or by -1 where there is no node.
void RequestModelParts(std::int32_t file, std::int32_t firstSector, std::int32_t sectors,
                       std::int16_t* parts) {
    const int count = std::max<int>(parts[1], 0);
    std::int16_t* const entries = parts + 2;
    const int reused = TakeBackReleased(file, firstSector);
    if (reused >= 0) {
        int n = 0;
        // A model taken back may have another number of parts than asked for. With three entries
        // and a released model of nodes 5 and 6, the caller gets 5, 6, -1; parts beyond the
        // entries are not reported.
        ForEachPart(reused, [&](int part) {
            if (n < count) entries[n++] = static_cast<std::int16_t>(part);
        });
        std::fill(entries + n, entries + count, std::int16_t{-1});
        return;
    }
    if (count == 0) return;
    // All parts or none: a node taken for a part that cannot be loaded would be lost.
    auto freeNodes = [] {
        int n = 0;
        ForEachOnList(ModelList::kFree, [&](int) { ++n; });
        return n;
    };
    // Each pass frees at least one released model, so the loop ends at the latest when that list
    // is empty.
    while (freeNodes() < count && ListOf(ModelList::kReleased).head >= 0)
        FreeUnusedModels();
    if (freeNodes() < count) {
        std::fill(entries, entries + count, std::int16_t{-1});
        if (cerr)
            *cerr << "Model [" << file << ":" << firstSector << ":" << sectors << "] has no "
                  << count << " free nodes for its parts (models.cpp)\n";
        return;
    }
    int previous = -1;
    for (int n = 0; n < count; ++n) {
        // This cannot answer kModelGuardNode, because enough free nodes were counted above.
        const int index = AllocModelNode();
        InitNode(index, file, firstSector, sectors, parts[0],
                 ModelFlag::kQueued | ModelFlag::kMultiPart | ModelFlag::kNotRelocated);
        // The offset must be read before the entry is overwritten with the node index below. It is
        // taken without its sign, so offsets of 0x8000 and more stay positive.
        g_nodes[index].partOffset = static_cast<std::uint16_t>(entries[n]);
        // Only the first part is queued, and it stands for the whole model; the others are reached
        // through nextPart.
        if (previous < 0)
            Append(ModelList::kQueued, index);
        else
            g_nodes[previous].nextPart = static_cast<std::int16_t>(index);
        entries[n] = static_cast<std::int16_t>(index);
        previous = index;
    }
}

std::int32_t AddLoadedModel(std::int32_t section, std::int32_t partOffset, std::int32_t userValue) {
    if (SectionData(section) == nullptr || partOffset < 0) return -1;
    const int index = AllocModelNode();
    if (index == kModelGuardNode) return -1;
    // There is no file behind this model, so it gets file 0, first sector -1 and no sectors.
    InitNode(index, 0, -1, 0, userValue, ModelFlag::kNotRelocated);
    ModelNode& node = g_nodes[index];
    node.section = static_cast<std::int16_t>(section);
    node.partOffset = partOffset;
    node.data = HeaderAt(node);
    // A section that is already loaded is relocated at once; otherwise ServiceModelCache does it
    // when the section's kLoaded flag appears.
    if (GetSectionFlags(section) & SectionFlag::kLoaded) {
        // The node must be on a list before it is relocated. Relocation may need a node and free
        // released models for it, and SectionUsedElsewhere sees this model's claim on a shared
        // section only through the lists.
        Append(ModelList::kInUse, index);
        RelocateModel(index);
    } else {
        Append(ModelList::kLoading, index);
    }
    return index;
}

void ReleaseModel(std::int32_t index) {
    if (!IsNode(index)) return;
    const ModelList list = g_onList[index];
    // A released model, a later part or a free node has nothing to release.
    if (list != ModelList::kQueued && list != ModelList::kLoading && list != ModelList::kInUse)
        return;
    ModelNode& node = g_nodes[index];
    // A model that is ready or can already be drawn keeps its section and textures, in case it is
    // asked for again. Any other model goes straight back to the free list.
    if (node.flags & (ModelFlag::kReady | ModelFlag::kDrawable)) {
        MoveTo(ModelList::kReleased, index);
        ForEachPart(index, [](int part) { g_nodes[part].flags |= ModelFlag::kReleased; });
        return;
    }
    if (list == ModelList::kLoading && node.partOffset == 0) DeAllocate(node.section);
    MoveTo(ModelList::kFree, index);
    // The first node was moved from its list above; later parts are on none, so they can be
    // appended directly.
    ForEachPart(index, [index](int part) {
        g_nodes[part].flags = 0;
        if (part != index) Append(ModelList::kFree, part);
    });
    node.nextPart = -1;
}

void ReleaseAllModels() {
    // Releasing moves the node off the list being walked, which ForEachOnList allows for.
    for (ModelList list : {ModelList::kInUse, ModelList::kQueued, ModelList::kLoading})
        ForEachOnList(list, [](int index) { ReleaseModel(index); });
}

// Frees released models only; for any other index it answers 0 and changes nothing. Otherwise the
// answer is that of DeAllocate, or 0 when the section is kept.
std::int32_t FreeModel(std::int32_t index) {
    if (!IsNode(index) || g_onList[index] != ModelList::kReleased) return 0;
    ModelNode& node = g_nodes[index];
    MoveTo(ModelList::kFree, index);
    ForEachPart(index, [index](int part) {
        // The textures must go first: finding their ids needs kReady, which the next line clears,
        // and the list in the section, which may be deallocated below.
        UnloadModelTextures(part);
        g_nodes[part].flags = 0;
        if (part != index) Append(ModelList::kFree, part);
    });
    node.nextPart = -1;
    // Another model may still keep data in the same section (models added from one section).
    if (node.partOffset != 0 || node.section < 0 || SectionUsedElsewhere(index, node.section))
        return 0;
    return DeAllocate(node.section);
}

// Gives up at most the two models released longest ago and answers with the result of the last one
// freed, or 0 when there was none.
std::int32_t FreeUnusedModels() {
    std::int32_t result = 0;
    for (int n = 0; n < 2; ++n) {
        const int oldest = ListOf(ModelList::kReleased).head;
        if (oldest < 0) break;
        result = FreeModel(oldest);
    }
    return result;
}

void FreeAllReleasedModels() {
    ForEachOnList(ModelList::kReleased, [](int index) { FreeModel(index); });
}

// Answers 1 once a load is under way. On 0 the model either stays queued, to be tried again at the
// next service, or has been moved to the in-use list by FailForGood.
std::int32_t LoadModel(int index) {
    ModelNode& node = g_nodes[index];
    std::int32_t section = -1;
    // With a sector count only that range of the file is read, into a section allocated here;
    // without one LoadResource brings in the file and supplies the section.
    if (node.sectors > 0) {
        section = Allocate(node.sectors);
        if (section == -1) {
            // When there is no room, released models make way and the allocation is tried once
            // more. If that fails too, the model just waits in the queue.
            FreeUnusedModels();
            section = Allocate(node.sectors);
        }
        if (section == -1) return 0;
        if (Qeb_RSRC::LoadResourcePart(section, node.file, node.firstSector, node.sectors) == 0) {
            // The section has not been entered in any part yet, so it can be given back here
            // without leaving a node that points to it.
            DeAllocate(section);
            FailForGood(index);
            return 0;
        }
    } else {
        section = Qeb_RSRC::LoadResource(node.file);
        if (section == -1) {
            FreeUnusedModels();
            section = Qeb_RSRC::LoadResource(node.file);
        }
        if (section == -1) {
            // Memory may come back later; a file without data never will.
            if (Qeb_RSRC::FileSize(node.file) < 0) FailForGood(index);
            return 0;
        }
    }
    // All parts share the one section, each with its header at its own offset. They lose kQueued
    // but keep kNotRelocated until the data is there.
    ForEachPart(index, [&](int part) {
        ModelNode& p = g_nodes[part];
        p.section = static_cast<std::int16_t>(section);
        p.flags &= ~ModelFlag::kQueued;
        p.data = HeaderAt(p);
    });
    return 1;
}

void ServiceModelCache() {
    // Queued models come first, so one whose section is already loaded when LoadModel returns is
    // relocated in this same call.
    ForEachOnList(ModelList::kQueued, [](int index) {
        if (LoadModel(index)) MoveTo(ModelList::kLoading, index);
    });
    ForEachOnList(ModelList::kLoading, [](int index) {
        if ((GetSectionFlags(g_nodes[index].section) & SectionFlag::kLoaded) == 0) return;
        // The move to the in-use list comes before relocation, as in AddLoadedModel.
        MoveTo(ModelList::kInUse, index);
        RelocateModel(index);
    });
    // Comes last, so that sections marked as moved during the loads above are followed as well.
    FollowMovedSections();
}

void LoadModelTextures(int index) {
    // A damaged part never asks for textures; without a resource manager nothing is loaded either.
    if (!IsNode(index) || !Trusted(g_nodes[index]) || g_pVezRes == nullptr) return;
    const std::vector<ResourceId> ids = TextureIds(g_nodes[index]);
    if (!ids.empty())
        g_pVezRes->GetList(ids.data(), ResourceType::kTexture,
                           static_cast<std::uint32_t>(ids.size()), 1);
}

void UnloadModelTextures(int index) {
    // The same test as for loading, so a part whose textures were never asked for because it was
    // damaged releases none.
    if (!IsNode(index) || !Trusted(g_nodes[index]) || g_pVezRes == nullptr) return;
    const std::vector<ResourceId> ids = TextureIds(g_nodes[index]);
    if (!ids.empty()) g_pVezRes->ReleaseList(ids.data(), static_cast<std::uint32_t>(ids.size()));
}

void MarkModelsUsingTexture(std::int32_t userValue, std::uint16_t texture, ModelList list) {
    if (list == ModelList::kNone) return;
    ForEachOnList(list, [&](int first) {
        ForEachPart(first, [&](int index) {
            ModelNode& node = g_nodes[index];
            if (node.userValue != static_cast<std::uint8_t>(userValue) || !Trusted(node)) return;
            const ModelReader reader = PartReader(node);
            const std::uint64_t at = reader.Dword(ModelHeader::kTextures);
            const std::uint32_t count = reader.U32(at);
            for (std::uint32_t i = 0; i < count; ++i) {
                // Only the low 16 bits of the id as stored are compared, without RemapSubTexture:
                // 0x00030012 matches texture 0x0012.
                if ((reader.U32(at + 4 + 4ull * i) & 0xFFFF) == texture) {
                    node.flags |= ModelFlag::kMarked;
                    break;
                }
            }
        });
    });
}

ModelNodeWait ModelNodeWaitState(std::int32_t index) {
    if (!IsNode(index)) return ModelNodeWait::kNever;
    // Readiness is tested before the lists, so a damaged model also counts as ready and nobody
    // waits for it.
    if (g_nodes[index].flags & ModelFlag::kReady) return ModelNodeWait::kReady;
    // A later part is on no list, so its kNotRelocated flag has to tell whether it is still to
    // come. A free node has neither and answers kNever.
    const ModelList list = g_onList[index];
    if (list == ModelList::kQueued || list == ModelList::kLoading ||
        (list == ModelList::kNone && (g_nodes[index].flags & ModelFlag::kNotRelocated)))
        return ModelNodeWait::kWaiting;
    return ModelNodeWait::kNever;
}

bool AnyModelNodeLoading() {
    // The walk goes over the pool and not the lists, so later parts are seen as well. Free nodes
    // have no flags set and fall through both tests.
    for (int index = 0; index < kModelNodeCount; ++index) {
        const ModelNode& node = g_nodes[index];
        // This covers queued models too, since they carry the flag from the request on.
        if (node.flags & ModelFlag::kNotRelocated) return true;
        if (!Trusted(node) || g_pVezRes == nullptr) continue;
        const std::vector<ResourceId> ids = TextureIds(node);
        if (!ids.empty() &&
            g_pVezRes->AnyLoading(ids.data(), static_cast<std::uint32_t>(ids.size())) != 0)
            return true;
    }
    return false;
}

void ModelNodeExtent(std::int32_t index, std::int16_t out[2]) {
    out[0] = out[1] = 0;
    if (!IsNode(index) || !Trusted(g_nodes[index])) return;
    const ModelReader reader = PartReader(g_nodes[index]);
    const std::uint32_t count = reader.Dword(ModelHeader::kVertexCount);
    // The bounds start at 0, so the rectangle takes in the origin: vertices with x from 10 to 30
    // give a width of 30, and x from -5 to 30 gives 35.
    int left = 0, right = 0, top = 0, bottom = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ShortVector v = reader.VertexAt(i);
        left = std::min<int>(left, v.x);
        right = std::max<int>(right, v.x);
        top = std::min<int>(top, v.y);
        bottom = std::max<int>(bottom, v.y);
    }
    out[0] = static_cast<std::int16_t>(right - left);
    out[1] = static_cast<std::int16_t>(bottom - top);
}

namespace {
// The lists are ready before anything asks for a node.
const bool g_listsMade = (ResetModelCache(), true);
} // namespace
