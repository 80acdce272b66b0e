// The processor switch and its table of makers, one per processor id.
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "shell/processor.h"

namespace {

constexpr ProcessorId kFirstId = PROC_NONE;
constexpr ProcessorId kLastId = PROC_ENDING;

// Indexed by id; ids 3 and -1 never have one.
ProcessorMaker g_makers[kLastId + 1] = {};

// The handle of the block that operator new locked for the object, or null outside library
// memory.
CMEM* BlockOf(const void* object) {
    return g_pMemBroker && object ? g_pMemBroker->BlockHandleFromPointer(object) : nullptr;
}

bool IsKnownId(ProcessorId id) {
    return id >= kFirstId && id <= kLastId;
}

} // namespace

ProcessorMaker SetProcessorMaker(ProcessorId id, ProcessorMaker maker) {
    if (id < 0 || id > kLastId || id == PROC_QUIT) return nullptr;
    ProcessorMaker previous = g_makers[id];
    g_makers[id] = maker;
    return previous;
}

CProcessorSwitch::~CProcessorSwitch() {
    if (m_current != PROC_NONE) Switch(PROC_NONE);
}

void CProcessorSwitch::Switch(ProcessorId id) {
    if (!IsKnownId(id)) {
        if (cerr) *cerr << "Processor switch: there is no processor " << id << "\n";
        return;
    }
    if (id == m_current) return;
    // Stop before Deactivate: the old processor leaves the input queue while it is still the
    // window's processor.
    WithProcessor([](CProcessor& p) { p.Stop(); });
    WithProcessor([](CProcessor& p) { p.Deactivate(); });
    if (!m_processor.Empty()) {
        // Delete before create: one processor object at a time. The block is locked once
        // more for the delete, which gives that lock back as it frees the block.
        CProcessor* old = nullptr;
        {
            CHeldObject::Lock<CProcessor> lock(m_processor);
            old = lock.get();
            if (CMEM* block = BlockOf(old)) block->Lock();
        }
        m_processor = CHeldObject();
        delete old;
    }
    m_current = PROC_NONE;
    Create(id);
    // Start before Activate: the new processor is in the input queue before the window draws
    // through its view.
    WithProcessor([](CProcessor& p) { p.Start(); });
    WithProcessor([](CProcessor& p) { p.Activate(); });
}

void CProcessorSwitch::Create(ProcessorId id) {
    m_current = id;
    if (id == PROC_NONE || id == PROC_QUIT) return;
    ProcessorMaker maker = g_makers[id];
    if (maker == nullptr) {
        if (cerr) *cerr << "Processor switch: processor " << id << " is not part of this build\n";
        return;
    }
    CProcessor* made = maker();
    m_processor = CHeldObject(made);
    // Kept unlocked between calls: each call locks the block for its length.
    if (CMEM* block = BlockOf(made)) block->Unlock();
}
