// The resource factory: the makers registered per type number and the application's hook.
#include "core/resource_factory.h"

#include "core/output_stream.h"

namespace {

// Registered at start-up (main thread) and read by the factory on the main thread.
ResourceMaker g_makers[ResourceType::kCount] = {};
ResourceMaker g_userHook = nullptr;

} // namespace

ResourceMaker RegisterResourceMaker(std::uint32_t type, ResourceMaker maker) {
    if (type >= ResourceType::kCount) return nullptr;
    ResourceMaker previous = g_makers[type];
    g_makers[type] = maker;
    return previous;
}

ResourceMaker SetUserResourceHook(ResourceMaker hook) {
    ResourceMaker previous = g_userHook;
    g_userHook = hook;
    return previous;
}

CMEM* CreateUserResource(ResourceId id, std::uint32_t type, std::int32_t loadNow) {
    return g_userHook ? g_userHook(id, type, loadNow) : nullptr;
}

bool IsAlwaysLoadedNow(std::uint32_t type) {
    return type == ResourceType::kTexture || type == ResourceType::kFrameList ||
           type == ResourceType::kFont;
}

CMEM* CreateResource(ResourceId id, std::uint32_t type, std::int32_t loadNow) {
    if (IsAlwaysLoadedNow(type)) loadNow = 1;
    CMEM* resource = nullptr;
    if (type < ResourceType::kCount && g_makers[type] != nullptr) {
        resource = g_makers[type](id, type, loadNow);
    } else {
        resource = CreateUserResource(id, type, loadNow);
        if (resource == nullptr && cerr)
            *cerr << "Unknown resource type specified:" << type << "\n";
    }
    return resource;
}
