// The resource factory: makes the object of the class a type number names and attaches it to
// its directory entry. The resource classes register a maker for their type number; types
// without one go to the application's hook.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

class CMEM;

// Makes the object of one class for the id with operator new, sets its type number, attaches
// it to the id (loading it at once when loadNow is set) and answers the handle of the object's
// block, or null. The caller checks the creation state.
using ResourceMaker = CMEM* (*)(ResourceId id, std::uint32_t type, std::int32_t loadNow);

// Registers (or, with null, removes) the maker of a type number; answers the one it replaced.
ResourceMaker RegisterResourceMaker(std::uint32_t type, ResourceMaker maker);

// The application's hook for types without a class of the library; the library's own hook
// makes nothing. Answers the hook it replaced.
ResourceMaker SetUserResourceHook(ResourceMaker hook);
CMEM* CreateUserResource(ResourceId id, std::uint32_t type, std::int32_t loadNow);

// Whether a type is always loaded when made, whatever the caller asks (textures, frame
// lists and fonts).
bool IsAlwaysLoadedNow(std::uint32_t type);

// The resource of the type for the id: made by the type's maker, else by the application's
// hook; when neither makes one, "Unknown resource type specified:" with the type number goes
// to cerr and the answer is null.
CMEM* CreateResource(ResourceId id, std::uint32_t type, std::int32_t loadNow);
