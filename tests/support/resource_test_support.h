// Helpers of the resource tests: a resource manager over the library's memory and a test drive
// (without starting the library), and fake graphics and sound drivers that take every resource
// into resource-manager memory.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "core/resource_types.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::test {

// A driver that takes every resource: the data stays where it was loaded and is ready at once.
template <typename Table> class FakeDriver : public Table {
public:
    bool RegisterResource(CDriverResource& resource, ResourceData& out) override {
        ++registered;
        if (!accept) return false;
        this->Add(resource);
        out = {};
        return true;
    }
    void PrepareResource(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                         std::uint32_t&) override {
        ++prepared;
        resource.SetDataState(DriverDataState::kLoaded);
        if (handBack) {
            out = handBack(resource);
        } else {
            out = data;
        }
        resource.SetDriverLoaded(1);
        resource.SetDriverPending(0);
    }
    bool ReleaseResource(ResourceId id, CMEM*) override {
        released.push_back(id);
        this->Remove(id);
        return false;
    }
    void ConvertResource(ResourceData& out, CDriverResource& resource,
                         const ResourceData& data) override {
        out = data;
        resource.SetDriverLoaded(1);
        resource.SetDriverPending(0);
    }

    bool accept = true;
    int registered = 0;
    int prepared = 0;
    std::vector<ResourceId> released;
    // When set, the data the driver keeps in place of the loaded block.
    ResourceData (*handBack)(CDriverResource&) = nullptr;
};

class FakeSoundDriver : public FakeDriver<CSampleTable> {
public:
    std::int32_t RetryQueue() override {
        ++queueRuns;
        return 1;
    }
    int queueRuns = 0;
};
using FakeImageDriver = FakeDriver<CImageTable>;

// While an object lives, a driver made in library memory is the current graphics (or sound)
// driver, with pages for the manager's open files.
template <typename Driver> class CurrentDriver {
public:
    explicit CurrentDriver(std::atomic<CMEM*>& slot) : m_slot(slot), driver(new Driver) {
        m_slot = CMemBroker::HandleOf(driver);
        driver->SizeFromResources();
    }
    ~CurrentDriver() {
        delete driver;
        m_slot = nullptr;
    }
    CurrentDriver(const CurrentDriver&) = delete;
    CurrentDriver& operator=(const CurrentDriver&) = delete;

private:
    std::atomic<CMEM*>& m_slot;

public:
    Driver* driver;
};

// The library's memory, its streams, drive C: and a current resource manager with the
// resource classes registered.
class ResourceWorld {
public:
    ResourceWorld() : manager(new CVezRes), m_holder(CMemBroker::HandleOf(manager)) {
        RegisterResourceClasses();
        m_holder.SetCurrent(nullptr);
    }
    ~ResourceWorld() {
        manager->Close();
        m_holder.Drop();
        delete manager;
        UnregisterResourceClasses();
    }
    ResourceWorld(const ResourceWorld&) = delete;
    ResourceWorld& operator=(const ResourceWorld&) = delete;

    // Writes the file to drive C: under the name.
    void Save(const kalv::testkit::CtrWriter& writer, const std::string& name = "ROOT.CTR",
              kalv::testkit::CtrLayout* layout = nullptr) {
        writer.Save(c.folder.File(name), layout);
    }
    // Opens C:\ROOT.CTR.
    bool Open(std::uint32_t budget = 0, std::uint32_t openEntryLimit = 0) {
        return manager->Open({"C:\\ROOT.CTR", 0}, budget, openEntryLimit) != 0;
    }
    // The resource loaded for the id, or null.
    CResource* Loaded(ResourceId id) { return ResourceOf(manager->Find(id)); }
    // The bytes of a resource's data.
    static kalv::testkit::Bytes DataOf(CResource& resource) {
        const ResourceData* d = resource.GetData();
        if (d->handle == nullptr) return {};
        CMemLock block(d->handle);
        const auto* p = block.get<std::uint8_t>() + d->offset;
        return kalv::testkit::Bytes(p, p + resource.GetSize());
    }
    std::string Errors() { return streams.error.Text(); }

    LibraryHeap heap{0x400000, 1024};
    LibraryStreams streams;
    TestDriveC c;
    CVezRes* manager;

private:
    CVezResHolder m_holder;
};

// Bytes 0, 1, 2 ... of a given length.
inline kalv::testkit::Bytes Counting(std::size_t n, std::uint8_t start = 0) {
    kalv::testkit::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(start + i);
    return b;
}

} // namespace kalv::test
