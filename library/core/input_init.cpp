// The input dispatcher, the Master Input Queue and the "Input" subsystem.
#include "core/input_init.h"

#include "core/memory_broker.h"

CInputQueue* g_pMasterInputQueue = nullptr;
CInputDispatcher* g_pInputDispatcher = nullptr;

// The list links sources by memory handle, so a source without one is refused before the list or
// count changes.
int CInputDispatcher::AddSource(CInputSource* source) {
    CMEM* handle = source ? CMemBroker::HandleOf(source) : nullptr;
    if (handle == nullptr) return 0;
    m_sources.InsertAfter(handle, nullptr);
    ++m_count;
    return 1;
}

int CInputDispatcher::RemoveSource(CInputSource* source) {
    CMEM* handle = source ? CMemBroker::HandleOf(source) : nullptr;
    if (handle == nullptr) return 0;
    m_sources.Remove(handle);
    --m_count;
    return 1;
}

int CInputDispatcher::Update() {
    if (m_count == 0) return 0;
    CMEM* h = m_sources.head;
    while (h) {
        // The source stays locked through its virtual calls and until its next handle is read,
        // since an unlocked block may move.
        CMemLock lock(h);
        auto* source = static_cast<CInputSource*>(lock.get<CHandleNode>());
        if (source->HasInput()) source->PostInput(*m_queue);
        h = source->next;
    }
    return 1;
}

int CInputInit::_Initialise(COutputStream&, COptionStore&) {
    g_pMasterInputQueue = new CInputQueue(kMasterInputQueueCapacity, "Master Input Queue.");
    g_pInputDispatcher = new CInputDispatcher(g_pMasterInputQueue);
    return g_pMasterInputQueue && g_pInputDispatcher ? 1 : 0;
}

// The dispatcher goes first because it holds a plain pointer to the queue.
int CInputInit::_Quit(COutputStream&) {
    delete g_pInputDispatcher;
    g_pInputDispatcher = nullptr;
    // Whatever is still queued goes to the handlers still attached; they stay their
    // owners' to delete.
    CInputQueue* queue = g_pMasterInputQueue;
    // Cleared before the delete, so handlers that run during it see no master queue; the key
    // translator then passes raw keys on and posts nothing.
    g_pMasterInputQueue = nullptr;
    delete queue;
    return 1;
}

// Sources post before the queue is processed, so input gathered in this poll is dispatched in the
// same poll.
int CInputInit::_Poll() {
    if (g_pInputDispatcher) g_pInputDispatcher->Update();
    if (g_pMasterInputQueue) g_pMasterInputQueue->ProcessAll();
    return 0;
}

namespace {

CInputInit g_inputInit;

} // namespace
