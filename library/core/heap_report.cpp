// The program's state report for the journey tests' control (plat/test_control.h): the memory
// handles in use and the memory broker's dump of its heaps, as a long session must keep them.
#include <algorithm>
#include <cstdint>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "plat/test_control.h"

namespace {

// Formats into the control's own text, which is no memory of the heap it describes.
void WriteHeapReport(char* text, std::size_t size) {
    COutputStreamBuf buffer(text, static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 20)),
                            nullptr);
    COutputStream stream(&buffer);
    if (CHandlePool* pool = g_pMainHandlePool) {
        stream.PutString("handles in use ")
            .PutUInt(pool->GetCapacity() - pool->GetFreeCount())
            .PutString(" of ")
            .PutUInt(pool->GetCapacity())
            .PutString("\n");
    }
    if (g_pMemBroker) g_pMemBroker->Dump(stream);
}

struct Registration {
    Registration() { plat::SetTestStateReport(&WriteHeapReport); }
} g_registration;

} // namespace
