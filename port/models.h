// The model cache: model nodes handed out by (file number, first sector, sector count),
// shared between identical requests, kept after release for reuse until memory runs short,
// loaded into sections at the end of each frame, relocated and checked once, with their
// texture lists resident. A node is named by its index; the later parts of a multi-part model
// hang from the first part's next-part chain.
//
// A part's data stays in its section as written: its table offsets are not turned into
// addresses. The node keeps the section and the part's offset and a cached address of the
// part's header, refreshed when the section shows the moved bit; ModelReader resolves the
// tables from there, bounded by the section.
#pragma once

#include <cstdint>
#include <optional>

#include "port/model_reader.h"

constexpr int kModelNodeCount = 255;
// The node answered when no node can be had; nothing is ever written into it.
constexpr int kModelGuardNode = 255;

// Bits of a node's flags.
namespace ModelFlag {
constexpr std::uint8_t kReady = 0x01;        // relocated and checked
constexpr std::uint8_t kNotRelocated = 0x02; // a part not yet relocated
constexpr std::uint8_t kDrawable = 0x04;     // drawable although not ready
constexpr std::uint8_t kReleased = 0x08;     // kept for reuse
constexpr std::uint8_t kMultiPart = 0x10;    // one part of a multi-part request
constexpr std::uint8_t kMarked = 0x20;       // marked by MarkModelsUsingTexture
constexpr std::uint8_t kQueued = 0x40;       // waiting for a section
constexpr std::uint8_t kDamaged = 0x80;      // failed its check: never drawn
} // namespace ModelFlag

struct ModelNode {
    // The part's header in its section (null until loaded); refreshed when the section moves.
    const std::uint8_t* data = nullptr;
    std::int16_t sectors = 0;     // the sector count asked for (0 = the whole file)
    std::int16_t section = -1;    // the section once loaded
    std::int32_t partOffset = 0;  // of this part's header in the section, in 32-bit words
    std::int16_t firstSector = 0; // in the file; -1 for models made from data in a section
    std::int16_t alias = -1;      // a node drawn instead while this one is not ready; the world's
    std::uint8_t file = 0;        // the numbered-data file
    std::uint8_t userValue = 0;   // the caller's tag
    std::uint8_t spare = 0;
    std::uint8_t flags = 0;
    std::int16_t next = -1; // links in one of the five lists (-1 none)
    std::int16_t previous = -1;
    std::int16_t nextPart = -1; // the following part of the same model (-1 for the last)
};

// Node 0..255 (255 is the guard node).
ModelNode& ModelNodeAt(int index);

// A reader of the node's part when it may be drawn: ready or marked drawable, and not damaged.
// Empty otherwise, and for indices outside 0..254.
std::optional<ModelReader> DrawableModel(int index);

// The five lists a node can be on; the later parts of a model are on none.
enum class ModelList : std::uint8_t { kFree, kQueued, kLoading, kInUse, kReleased, kNone };
// The first node of a list (-1 when empty); the rest follow through each node's next link.
std::int16_t ModelListHead(ModelList list);
// The list a node is on (kNone for later parts, the guard node and indices outside 0..254).
ModelList ModelNodeList(int index);

// Empties the lists and puts the 255 nodes on the free list in index order.
void ResetModelCache();
// Takes the head of the free list, after freeing the two oldest released models when it is
// empty; the guard node when there is still none.
int AllocModelNode();
// A node for the model at `firstSector` of the file (`sectors` 0: the whole file): a released
// model of the same file and first sector is taken back as it is, otherwise a new node is
// queued for loading. -1 when no node can be had.
std::int32_t RequestModel(std::int32_t file, std::int32_t firstSector, std::int32_t sectors,
                          std::int32_t userValue);
// `parts`: {user value, part count P, P part offsets in words}; the offsets are replaced by the
// nodes of the model's parts (-1 for parts that a released model taken back does not have).
// The P nodes are taken all or none: with too few free nodes every entry is -1.
void RequestModelParts(std::int32_t file, std::int32_t firstSector, std::int32_t sectors,
                       std::int16_t* parts);
// A node for a model already in a section at a word offset: in use at once when the section
// is loaded, else relocated once it is. -1 when no node is free or there is no such section.
std::int32_t AddLoadedModel(std::int32_t section, std::int32_t partOffset, std::int32_t userValue);
// A ready model is kept on the released list for reuse; a queued or loading one is dropped.
void ReleaseModel(std::int32_t index);
void ReleaseAllModels();
// Frees a released model, its textures and, when nothing else uses it, its section. Answers
// DeAllocate's result, or 0.
std::int32_t FreeModel(std::int32_t index);
// Frees the two oldest released models; answers the last FreeModel result (0 when none).
std::int32_t FreeUnusedModels();
void FreeAllReleasedModels();
// Loads the queued models into sections, relocates the ones whose data arrived and follows
// sections that moved. Run at the end of every frame.
void ServiceModelCache();
// Loads the node's model into a new section; 0 when memory is short (it stays queued).
std::int32_t LoadModel(int index);

// The node's texture-id list, subtexture ids as their current variant, made resident with one
// reference each, or released.
void LoadModelTextures(int index);
void UnloadModelTextures(int index);
// Sets the marked flag on every part of the list's models with that user value whose texture
// list holds the texture number (the low 16 bits of an id).
void MarkModelsUsingTexture(std::int32_t userValue, std::uint16_t texture, ModelList list);

// What waiting for a model node can expect.
enum class ModelNodeWait {
    kReady,   // its data is there
    kWaiting, // queued or loading
    kNever,   // neither: it will never be ready
};
ModelNodeWait ModelNodeWaitState(std::int32_t index);
// Whether a node's part is not yet relocated, or a ready node's textures still load.
bool AnyModelNodeLoading();
// Width and height of the bounding rectangle of a ready node's vertices (always holding 0).
void ModelNodeExtent(std::int32_t index, std::int16_t out[2]);
