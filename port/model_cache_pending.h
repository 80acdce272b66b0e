// Stand-ins for what the model cache provides, until the model cache replaces them: there are
// no model nodes yet, so there is nothing to service, free, wait for or measure.
#pragma once

#include <cstdint>

// What waiting for a model node can expect.
enum class ModelNodeWait {
    kReady,   // its data is there
    kWaiting, // queued or loading
    kNever,   // neither: it will never be ready
};

inline void ServiceModelCache() {}
inline void FreeAllReleasedModels() {}
// Whether a node's part is not yet relocated, or a ready node's textures still load.
inline bool AnyModelNodeLoading() {
    return false;
}
inline ModelNodeWait ModelNodeWaitState(std::int32_t) {
    return ModelNodeWait::kNever;
}
// Width and height of the bounding rectangle of a ready node's vertices.
inline void ModelNodeExtent(std::int32_t, std::int16_t out[2]) {
    out[0] = 0;
    out[1] = 0;
}
