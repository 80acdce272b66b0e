// CLockable: the library's lock object, a critical section behind virtual Lock and Unlock.
#pragma once

#include "plat/kernel.h"

class CLockable {
public:
    CLockable() { plat::InitializeCriticalSection(&m_section); }
    virtual ~CLockable() { plat::DeleteCriticalSection(&m_section); }
    CLockable(const CLockable&) = delete;
    CLockable& operator=(const CLockable&) = delete;

    virtual void Lock() { plat::EnterCriticalSection(&m_section); }
    virtual void Unlock() { plat::LeaveCriticalSection(&m_section); }

private:
    plat::CRITICAL_SECTION m_section;
};

// Holds a CLockable's lock for one scope.
class CLockGuard {
public:
    explicit CLockGuard(CLockable& lockable) : m_lockable(lockable) { m_lockable.Lock(); }
    ~CLockGuard() { m_lockable.Unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CLockable& m_lockable;
};
