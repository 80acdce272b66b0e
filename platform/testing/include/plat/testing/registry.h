// Test controls of the registry store and the per-user data folder it lives in.
#pragma once

#include <string>

namespace plat::testing {

// While an object lives, the per-user data folder (and with it the registry store) is the
// given host folder, whatever the environment says.
class DataFolder {
public:
    explicit DataFolder(const std::string& folder);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
};

// While an object lives, every call that would change the registry store fails with
// ERROR_ACCESS_DENIED and changes nothing; reading and opening keys still work.
class RegistryWriteFailure {
public:
    RegistryWriteFailure();
    ~RegistryWriteFailure();
    RegistryWriteFailure(const RegistryWriteFailure&) = delete;
    RegistryWriteFailure& operator=(const RegistryWriteFailure&) = delete;
};

} // namespace plat::testing
