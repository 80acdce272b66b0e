// The model cache's nodes and lists.
#include "port/models.h"

#include "port/sections.h"

namespace {

ModelNode g_nodes[kModelNodeCount + 1];

// A reader of the node's part over its whole section.
ModelReader PartReader(const ModelNode& node) {
    const std::size_t offset = 4 * static_cast<std::size_t>(node.partOffset);
    const std::size_t bytes =
        static_cast<std::size_t>(g_SectionRecords[node.section].sectors) * kSectorSize;
    return ModelReader(node.data - offset, bytes, offset);
}

} // namespace

ModelNode& ModelNodeAt(int index) {
    return g_nodes[index];
}

std::optional<ModelReader> DrawableModel(int index) {
    if (index < 0 || index >= kModelNodeCount) return std::nullopt;
    const ModelNode& node = g_nodes[index];
    if ((node.flags & (ModelFlag::kReady | ModelFlag::kDrawable)) == 0 ||
        (node.flags & ModelFlag::kDamaged) != 0 || node.data == nullptr || node.section < 0 ||
        node.section >= kSectionCount)
        return std::nullopt;
    const ModelReader reader = PartReader(node);
    // A part shown before it was relocated has not been checked yet.
    if ((node.flags & ModelFlag::kReady) == 0 && !CheckModel(reader).empty()) return std::nullopt;
    return reader;
}
