// The processor and view base classes.
#include "shell/processor.h"

#include "core/input_init.h"
#include "core/memory_broker.h"
#include "shell/game_window.h"

namespace {

// The library key codes of L and Q.
constexpr std::uint32_t kKeyL = 16;
constexpr std::uint32_t kKeyQ = 21;

} // namespace

CHeldObject::CHeldObject(void* object) {
    // A null object leaves the handle and the address null, so Empty() answers true.
    if (object == nullptr) return;
    m_handle = CMemBroker::HandleOf(object);
    if (m_handle == nullptr) {
        m_address = object;
        return;
    }
    // The offset stays right when the block moves, where a plain address would not. With the block
    // at 1000 and the object at 1016 it is 16, and Lock adds that to the block's address at the
    // time of each lock.
    m_offset = static_cast<std::uint32_t>(static_cast<std::uint8_t*>(object) -
                                          static_cast<std::uint8_t*>(m_handle->Address()));
}

// ---- CView ----------------------------------------------------------------------------------

void CView::Activate() {
    active = 1;
    inactive = 0;
}

void CView::Deactivate() {
    active = 0;
    inactive = 1;
}

void CView::Attach() {
    if (CGameWindow* window = GameWindow()) window->AttachView(this);
}

void CView::Detach() {
    if (CGameWindow* window = GameWindow()) window->DetachView(this);
}

// ---- CProcessor -----------------------------------------------------------------------------

void* CProcessor::operator new(std::size_t size) {
    return MemNew(size);
}

void CProcessor::operator delete(void* pointer) {
    MemDelete(pointer);
}

int CProcessor::HandleMessage(CMessage& message) {
    // ProcessMsg is virtual, so a derived processor decides what counts as consumed while the two
    // counts are still kept here.
    const int consumed = ProcessMsg(message);
    if (consumed) {
        ++consumedCount;
    } else {
        ++messageCount;
    }
    return consumed;
}

int CProcessor::ProcessMsg(CMessage& message) {
    // Only the flag is set here; nothing is stopped or deleted while the message is still being
    // handled.
    if (message.type == kMsgKeyUp && (message.param == kKeyL || message.param == kKeyQ)) {
        quit = 1;
        return 1;
    }
    return 0;
}

void CProcessor::Start() {
    active = 1;
    stopped = 0;
    // Stop takes this attachment back, so it has to run before the processor is deleted;
    // CProcessorSwitch::Switch keeps that order.
    if (g_pMasterInputQueue) g_pMasterInputQueue->AttachHandler(this, 0);
}

void CProcessor::Stop() {
    active = 0;
    stopped = 1;
    if (g_pMasterInputQueue) g_pMasterInputQueue->DetachHandler(this);
}

void CProcessor::Activate() {
    if (CGameWindow* window = GameWindow()) window->AttachProcessor(this);
}

void CProcessor::Deactivate() {
    if (CGameWindow* window = GameWindow()) window->DetachProcessor(this);
}
