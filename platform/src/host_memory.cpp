// The platform's own-code marker that sends its allocations to the host's memory.
#include "host_memory.h"

#include "plat/memory.h"

namespace plat {

namespace {

// How many platform scopes the thread is inside; 0 while it runs a program's code.
thread_local int t_hostScopes = 0;

} // namespace

bool HostAllocating() noexcept {
    return t_hostScopes > 0;
}

namespace detail {

HostHeapScope::HostHeapScope() noexcept {
    ++t_hostScopes;
}
HostHeapScope::~HostHeapScope() {
    --t_hostScopes;
}

ProgramHeapScope::ProgramHeapScope() noexcept : m_saved(t_hostScopes) {
    t_hostScopes = 0;
}
ProgramHeapScope::~ProgramHeapScope() {
    t_hostScopes = m_saved;
}

} // namespace detail

} // namespace plat
