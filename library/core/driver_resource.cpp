// CDriverResource: loading, unloading and readiness through the current graphics or sound
// driver's resource operations.
#include "core/memory_handle.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

namespace {

// One lock count on the driver's handle while the driver is used.
class DriverAccess {
public:
    explicit DriverAccess(CMEM* handle) : m_handle(handle) {
        if (m_handle) m_table = static_cast<CResourceTable*>(m_handle->Lock());
    }
    ~DriverAccess() {
        if (m_handle) m_handle->Unlock();
    }
    DriverAccess(const DriverAccess&) = delete;
    DriverAccess& operator=(const DriverAccess&) = delete;
    CResourceTable* table() const { return m_table; }

private:
    CMEM* m_handle;
    CResourceTable* m_table = nullptr;
};

} // namespace

std::int32_t CDriverResource::Age() const {
    return static_cast<std::int32_t>(g_DrawCounter.load() - m_lastUsed.load());
}

void CDriverResource::OnLoaded(const ResourceData&, std::uint32_t, std::uint32_t) {
    DriverAccess driver(DriverHandle());
    DriverOnLoaded(driver.table());
}

void CDriverResource::LoadNow() {
    DriverAccess driver(DriverHandle());
    DriverLoadNow(driver.table());
}

void CDriverResource::Unload() {
    DriverAccess driver(DriverHandle());
    DriverUnload(driver.table());
}

void CDriverResource::DriverLoadNow(CResourceTable* driver) {
    CMEM* list = nullptr;
    {
        CLockGuard guard(*this);
        if (m_resident || m_pending) return;
        list = m_container;
        if (list == nullptr) {
            LoadOwnData(driver);
            return;
        }
    }
    // An element is loaded by its list, which attaches its elements under its own lock: the
    // list's lock comes before its elements' (the file thread delivering the list holds it
    // while it takes each element's), so the element's lock is let go before the list's is
    // taken. Only the main thread deletes resources, so the list stays meanwhile.
    {
        CMemLock container(list);
        container.get<CResource>()->LoadNow();
    }
    CLockGuard guard(*this);
    m_useStamp = NextResourceUseStamp();
}

void CDriverResource::LoadOwnData(CResourceTable* driver) {
    if (m_size != 0) {
        // Without a driver, or when the driver refuses, nothing is read. In the set-up
        // programs' form the sound drivers answer no to every resource and the data is read
        // into resource-manager memory whatever the answer.
        ResourceData out;
        if (driver == nullptr || g_pVezRes == nullptr) return;
        if (!driver->RegisterResource(*this, out) && !LibSetupForm()) return;
        m_external = 0;
        m_pending = m_size.load();
        std::int32_t atOnce;
        if (out.handle) {
            m_data = out;
            m_inManagerMemory = 0;
            atOnce = g_pVezRes->Load({m_offset, m_size}, out, *this);
        } else {
            m_inManagerMemory = 1;
            atOnce = g_pVezRes->LoadDest({m_offset, m_size}, m_data, *this);
        }
        if (atOnce) OnLoaded(m_data, 0, m_size);
    } else {
        m_data = {};
        m_resident = 1;
        OnData();
    }
    m_useStamp = NextResourceUseStamp();
}

void CDriverResource::TakeDriverData(const ResourceData& out) {
    if (out.handle == m_data.handle) {
        m_data.offset = out.offset;
        return;
    }
    if (m_inManagerMemory && m_data.handle && g_pVezRes) {
        g_pVezRes->ReleaseBytes(m_size);
        g_pVezRes->Free(m_data.handle);
    }
    m_data = out;
    m_inManagerMemory = 0;
}

void CDriverResource::DriverOnLoaded(CResourceTable* driver) {
    CLockGuard guard(*this);
    m_resident = 1;
    // The block the read filled was left locked for it; from now on it may move.
    if (m_inManagerMemory && m_data.handle) m_data.handle->Unlock();
    if (m_data.handle) {
        m_driverPending = 1;
        if (driver) {
            ResourceData out = m_data;
            std::uint32_t size = m_size;
            driver->PrepareResource(out, *this, m_data, size);
            TakeDriverData(out);
        } else {
            // No driver to take the data: it stays as loaded.
            m_dataState = DriverDataState::kLoaded;
            m_driverPending = 0;
        }
    }
    OnData();
    m_pending = 0;
}

void CDriverResource::DriverUnload(CResourceTable* driver) {
    WaitLoaded();
    // A conversion in progress ends on the thread that runs it.
    while (!m_driverLoaded && m_driverPending != 0)
        WaitForFileRequest(kPollWaitLookAgainMs);
    CLockGuard guard(*this);
    if (!m_resident) return;
    if (m_id != 0 && m_size != 0 && g_pVezRes) {
        if (m_dataState == DriverDataState::kLoaded) {
            if (m_data.handle) {
                g_pVezRes->Free(m_data.handle);
                g_pVezRes->ReleaseBytes(m_size);
            }
            // The data was never the driver's, but a driver that chained the resource when it
            // registered it (a picture whose conversion was refused, a sample it could not
            // make) still holds it in its page: it leaves the page as a released one does, or
            // a later unload of the whole page would reach it after it is deleted. Only the
            // table's own step is taken: the driver holds nothing of it, and a sound table
            // unloads what it still holds while it is being destroyed.
            if (driver) driver->Remove(m_id);
        } else if (driver && driver->ReleaseResource(m_id, m_data.handle)) {
            g_pVezRes->ReleaseBytes(m_size);
        }
    }
    m_data = {};
    m_inManagerMemory = 0;
    m_driverLoaded = 0;
    m_dataState = DriverDataState::kNone;
    m_resident = 0;
    OnUnload();
}

std::int32_t CDriverResource::DriverIsReady(CResourceTable* driver) {
    CLockGuard guard(*this);
    if (!m_resident) {
        LoadNow();
    } else if (!m_driverLoaded && driver) {
        m_driverPending = 1;
        ResourceData out = m_data;
        driver->ConvertResource(out, *this, m_data);
        TakeDriverData(out);
    }
    return m_driverLoaded;
}

void CDriverResource::Evict() {
    CLockGuard guard(*this);
    // With a read in flight the unload would wait under the lock for the delivery that
    // needs it: such a resource stays.
    if (m_pending != 0) return;
    if (m_driverLoaded) Unload();
    m_driverLoaded = 0;
}

std::int32_t CDriverResource::IsReadyGraphics() {
    DriverAccess driver(g_hPrimaryDriver.load());
    return driver.table() ? DriverIsReady(driver.table()) : 0;
}

std::int32_t CDriverResource::IsReadySound() {
    DriverAccess driver(g_hSoundDriver.load());
    return driver.table() ? DriverIsReady(driver.table()) : 0;
}
