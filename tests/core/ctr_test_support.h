// Helpers of the CTR file tests: a resource-file host that records what the files ask of it.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/ctr_file.h"

namespace kalv::test {

// Installed as the files' host while it lives.
class RecordingHost : public CResourceFileHost {
public:
    // Installing and restoring form a chain: the constructor keeps the host it found and the
    // destructor puts it back, so nested hosts must end in the reverse order of their making.
    RecordingHost() : m_previous(g_pResourceFileHost) { g_pResourceFileHost = this; }
    ~RecordingHost() override { g_pResourceFileHost = m_previous; }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    void TrimOpenFiles(std::uint32_t entries, std::int32_t) override { trims.push_back(entries); }
    // The answer points into searchPath, so the next SetSearchPath can leave it stale.
    const char* SearchPath() override { return searchPath.empty() ? nullptr : searchPath.c_str(); }
    void SetSearchPath(const char* path) override { searchPath = path; }
    void OnChildOpened(CResourceFile& child) override {
        childrenOpened.push_back(child.FileIndex());
    }
    // The file thread can call this while a test polls Delivered, so both take the lock.
    void Deliver(CMEM* resource) override {
        std::lock_guard lock(m_mutex);
        delivered.push_back(resource);
    }
    std::int32_t IsReferenced(CMEM* resource) override {
        return referenced.count(resource) ? 1 : 0;
    }
    std::int32_t IsLoading(CMEM* resource) override { return loading.count(resource) ? 1 : 0; }
    void DeleteResource(CMEM* resource) override { deleted.push_back(resource); }

    // Answers a copy made under the lock, which the caller can compare while more deliveries
    // arrive.
    std::vector<CMEM*> Delivered() {
        std::lock_guard lock(m_mutex);
        return delivered;
    }

    // The lock does not cover these, so read them only when no other thread is calling the host.
    std::vector<std::uint32_t> trims;
    std::string searchPath;
    std::vector<std::uint16_t> childrenOpened;
    std::set<CMEM*> referenced, loading;
    std::vector<CMEM*> deleted;

private:
    std::mutex m_mutex;
    std::vector<CMEM*> delivered;
    CResourceFileHost* m_previous;
};

} // namespace kalv::test
