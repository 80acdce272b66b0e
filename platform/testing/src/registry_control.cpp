// Test controls of the registry store and the per-user data folder.
#include "plat/testing/registry.h"

#include "folders_hooks.h"
#include "registry_store.h"

namespace plat::testing {

DataFolder::DataFolder(const std::string& folder) { detail::SetDataFolderOverride(folder); }
DataFolder::~DataFolder() { detail::SetDataFolderOverride(std::nullopt); }

RegistryWriteFailure::RegistryWriteFailure() { detail::g_registryWritesFail = true; }
RegistryWriteFailure::~RegistryWriteFailure() { detail::g_registryWritesFail = false; }

} // namespace plat::testing
