// Subsystem objects, their registration before main, and the subsystem manager.
#include "core/subsystem.h"

#include <cstring>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/sysout.h"
#include "plat/kernel.h"

namespace {

// Both exist before any constructor runs (zero-initialised data): subsystems constructed
// before the manager wait in the pending list, newest first.
CSubSystemInit* g_pPendingSubSystems = nullptr;
// The manager that takes new registrations; while it is null they go to the pending list.
CSubSystemManager* g_pRegistrationHook = nullptr;

// Uses the subsystem's own list links and allocates nothing, so it works however early a
// constructor runs. A subsystem waiting here must not be in a manager's list as well.
void AddPendingSubSystem(CSubSystemInit* subsystem) {
    subsystem->prev = nullptr;
    subsystem->next = g_pPendingSubSystems;
    if (g_pPendingSubSystems) g_pPendingSubSystems->prev = subsystem;
    g_pPendingSubSystems = subsystem;
}

} // namespace

LibIconSetting g_LibIconSetting;
LibMemorySettings g_LibMemorySettings;
LibFormSetting g_LibFormSetting;
LibSubSystemList g_LibSubSystemList;

bool LibSubSystemList::Admits(const char* subsystemName) const {
    bool named = false;
    for (std::size_t i = 0; i < count && !named; ++i) {
        named = std::strcmp(names[i], subsystemName) == 0;
    }
    // One comparison serves both kinds of list: an allow list admits the names it holds, a deny
    // list the names it lacks. An empty deny list therefore admits everything, and an empty allow
    // list nothing.
    return named == allowList;
}

// ---- subsystem objects --------------------------------------------------------------------

CSubSystemInit::CSubSystemInit(const char* subsystemName, std::int32_t init, std::int32_t poll)
    : CSortNode(init), name(subsystemName), initKey(init), pollKey(poll) {
    // Runs in the base constructor, before the derived part exists; the derived class's hooks are
    // first called from the manager.
    RegisterSubSystem(this);
}

// The defaults report success, and the default _Poll answers 0 so that the polling pass goes on to
// the next subsystem.
int CSubSystemInit::_Initialise(COutputStream&, COptionStore&) { return 1; }
int CSubSystemInit::_Quit(COutputStream&) { return 1; }
int CSubSystemInit::_Abort(COutputStream&) { return 1; }
int CSubSystemInit::_Poll() { return 0; }
void CSubSystemInit::_Help(COutputStream&) {}

int CSubSystemInit::Initialise(COutputStream& messages, COptionStore& options) {
    // Calling this again after a successful start does nothing; after a failed one the flag is
    // still 0, so the next call tries again.
    if (!initialised) initialised = _Initialise(messages, options);
    return initialised;
}

int CSubSystemInit::Quit(COutputStream& messages) {
    // A subsystem that never started counts as quit and answers 1. If _Quit refuses, the flag
    // stays set and the answer is 0, so a later Quit asks again.
    if (initialised && _Quit(messages)) initialised = 0;
    return initialised ? 0 : 1;
}

// Neither reads nor changes the initialised flag, so _Abort is also called on a subsystem that did
// not start.
int CSubSystemInit::Abort(COutputStream& messages) { return _Abort(messages); }

void RegisterSubSystem(CSubSystemInit* subsystem) {
    if (g_pRegistrationHook) {
        g_pRegistrationHook->Add(subsystem);
    } else {
        AddPendingSubSystem(subsystem);
    }
}

// ---- the manager --------------------------------------------------------------------------

CSubSystemManager::CSubSystemManager() {
    // A manager made while another is installed (a test's) takes registrations until it goes.
    m_previousHook = g_pRegistrationHook;
    // Installed before the pending list is taken over, so later registrations come straight to
    // this manager.
    g_pRegistrationHook = this;
    CSubSystemInit* pending = g_pPendingSubSystems;
    g_pPendingSubSystems = nullptr;
    while (pending) {
        // Read before the links are cleared, because Add reuses them for the manager's own list.
        CSubSystemInit* following = static_cast<CSubSystemInit*>(pending->next);
        pending->prev = nullptr;
        pending->next = nullptr;
        Add(pending);
        pending = following;
    }
}

// The subsystems may already be gone at process exit: the list is left as it is.
CSubSystemManager::~CSubSystemManager() {
    // A manager that is no longer the installed one leaves the hook alone.
    if (g_pRegistrationHook == this) g_pRegistrationHook = m_previousHook;
}

void CSubSystemManager::Add(CSubSystemInit* subsystem) { m_list.InsertSorted(subsystem); }

void CSubSystemManager::Remove(CSubSystemInit* subsystem) {
    // Looks for the node first, so that a subsystem missing from this list is left untouched.
    for (CListNode* node = m_list.head; node; node = node->next) {
        if (node == subsystem) {
            m_list.Remove(node);
            return;
        }
    }
}

// One list serves two orders: starting and quitting go by initKey, polling by pollKey. Each sort
// copies the wanted key into sortKey first.
void CSubSystemManager::SortByInitKey() {
    for (CListNode* node = m_list.head; node; node = node->next) {
        auto* s = static_cast<CSubSystemInit*>(node);
        s->sortKey = s->initKey;
    }
    m_list.Sort();
}

void CSubSystemManager::SortByPollKey() {
    for (CListNode* node = m_list.head; node; node = node->next) {
        auto* s = static_cast<CSubSystemInit*>(node);
        s->sortKey = s->pollKey;
    }
    m_list.Sort();
}

// Joins the result to the text the subsystem wrote to its message stream during the call, so it
// must run before the message buffer is flushed for the next one.
void CSubSystemManager::WriteLine(const char* verb, int ok, CSubSystemInit* subsystem) {
    m_log << verb << (ok ? " : OK : " : " : FAILED : ") << subsystem->name << " : "
           << m_messageBuffer << "\n";
}

int CSubSystemManager::Init() {
    // Comes first so that the output follows the options before the log is written.
    CSysOut::Configure(m_options);
    SortByInitKey();
    m_logBuf.Flush();
    m_log << "\nObrix library" << " v" << 1 << "." << 5 << "." << 82 << "." << 417
           << ", built on " << 7 << "/" << 4 << "/" << 1997 << ".\n";
    CListNode* following = nullptr;
    for (CListNode* node = m_list.head; node; node = following) {
        // Read ahead because a subsystem that is not admitted is unlinked below.
        following = node->next;
        auto* subsystem = static_cast<CSubSystemInit*>(node);
        // The list is read afresh for each subsystem: the program's initialisation object,
        // the first to start, sets it.
        if (!subsystem->initialised && !g_LibSubSystemList.Admits(subsystem->name)) {
            // Once out of the list it gets no help, poll, quit or abort call from this manager.
            m_list.Remove(node);
            continue;
        }
        m_messageBuf.Flush();
        // A failed start is logged and the loop carries on; Init answers 1 even then.
        const int ok = subsystem->Initialise(m_messages, m_options);
        WriteLine("INIT", ok, subsystem);
    }
    CSysOut::WriteStream(m_logBuffer);
    m_logBuf.Flush();
    Help();
    // Must come after the start loop, which needs init order; Poll walks the list as it finds it.
    SortByPollKey();
    return 1;
}

void CSubSystemManager::Help() {
    std::int32_t help = 0;
    // Help keeps its 0 if the switch is not given, and then nothing is printed.
    m_options.GetSwitch("cthelp", help);
    if (!help || cdebug == nullptr) return;
    *cdebug << "\n\tCommand Line Options Help\n";
    for (CListNode* node = m_list.head; node; node = node->next) {
        static_cast<CSubSystemInit*>(node)->_Help(*cdebug);
    }
}

int CSubSystemManager::Quit() {
    // Init left the list in poll order. Sorting it back and walking from the end stops the
    // subsystems in the reverse of their starting order.
    SortByInitKey();
    // Dumped before the first subsystem quits, while the broker and the output stream are still
    // there.
    if (g_pMemBroker && cstrm) g_pMemBroker->Dump(*cstrm);
    for (CListNode* node = m_list.Last(); node; node = node->prev) {
        auto* subsystem = static_cast<CSubSystemInit*>(node);
        m_logBuf.Flush();
        m_messageBuf.Flush();
        const int ok = subsystem->Quit(m_messages);
        WriteLine("QUIT", ok, subsystem);
        // Written after each subsystem rather than once at the end as in Init, so the lines
        // already logged are out before the next one is asked to quit.
        CSysOut::WriteStream(m_logBuffer);
    }
    m_logBuf.Flush();
    return 1;
}

int CSubSystemManager::AbortQuit() {
    SortByInitKey();
    for (CListNode* node = m_list.Last(); node; node = node->prev) {
        auto* subsystem = static_cast<CSubSystemInit*>(node);
        m_logBuf.Flush();
        m_messageBuf.Flush();
        const int ok = subsystem->Abort(m_messages);
        WriteLine("QUIT", ok, subsystem);
        CSysOut::WriteStream(m_logBuffer);
        // The first refusal ends the walk with 0; the subsystems that started earlier are then not
        // asked.
        if (!ok) {
            m_logBuf.Flush();
            return 0;
        }
    }
    m_logBuf.Flush();
    return 1;
}

int CSubSystemManager::Poll() {
    // Lets a test's virtual clock step on and its per-POLL hook act (nothing otherwise).
    plat::NotifyPoll();
    for (CListNode* node = m_list.head; node; node = node->next) {
        const int result = static_cast<CSubSystemInit*>(node)->_Poll();
        // A result other than 0 ends the pass, so the subsystems further down the list are not
        // polled in this round. The value is kept as well as returned.
        if (result != 0) {
            m_lastPollResult = result;
            return result;
        }
    }
    m_lastPollResult = 0;
    return 0;
}

// Built on first use; every subsystem constructed before that waits in the pending list.
CSubSystemManager& SubSystemManager() {
    // The first call runs the constructor, which takes over the pending list and installs the
    // registration hook.
    static CSubSystemManager instance;
    return instance;
}
