// Subsystem objects and the subsystem manager: registration before main, INIT in init-key
// order, POLL in poll-key order and QUIT in reverse init-key order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "core/options.h"
#include "core/output_stream.h"

class CSubSystemInit : public CSortNode {
public:
    // Stores name and keys (sort key = init key) and registers the object with the manager,
    // or in the pending list when the manager does not exist yet.
    CSubSystemInit(const char* subsystemName, std::int32_t initKey, std::int32_t pollKey);
    ~CSubSystemInit() override = default;

    virtual int _Initialise(COutputStream& messages, COptionStore& options);
    virtual int _Quit(COutputStream& messages);
    virtual int _Abort(COutputStream& messages);
    virtual int _Poll();
    virtual void _Help(COutputStream& stream);

    // Calls _Initialise only when not yet initialised; answers the initialised flag.
    int Initialise(COutputStream& messages, COptionStore& options);
    // Calls _Quit only when initialised; answers 1 when the flag is now clear.
    int Quit(COutputStream& messages);
    int Abort(COutputStream& messages);

    const char* name;
    std::int32_t initialised = 0;
    std::int32_t initKey;
    std::int32_t pollKey;
};

// Adds a subsystem to the manager, or to the pending list before the manager exists.
void RegisterSubSystem(CSubSystemInit* subsystem);

class CSubSystemManager {
public:
    CSubSystemManager();
    ~CSubSystemManager();
    CSubSystemManager(const CSubSystemManager&) = delete;
    CSubSystemManager& operator=(const CSubSystemManager&) = delete;

    void Add(CSubSystemInit* subsystem);
    // Takes a subsystem out of the list (a test's local subsystem before it goes away).
    void Remove(CSubSystemInit* subsystem);
    void SortByInitKey();
    void SortByPollKey();

    int Init();
    void Help();
    int Quit();
    int AbortQuit();
    int Poll();

    COptionStore& Options() { return m_options; }
    std::int32_t LastPollResult() const { return m_lastPollResult; }
    CList& List() { return m_list; }

private:
    void WriteLine(const char* verb, int ok, CSubSystemInit* subsystem);

    CList m_list;
    char m_logBuffer[1024];
    char m_messageBuffer[128];
    COutputStreamBuf m_logBuf{m_logBuffer, sizeof m_logBuffer, nullptr};
    COutputStreamBuf m_messageBuf{m_messageBuffer, sizeof m_messageBuffer, nullptr};
    COutputStream m_log{&m_logBuf};
    COutputStream m_messages{&m_messageBuf};
    COptionStore m_options;
    std::int32_t m_lastPollResult = 0;
    CSubSystemManager* m_previousHook = nullptr;
};

// The one subsystem manager of the program.
CSubSystemManager& SubSystemManager();

// POLL: the library's heartbeat and cooperative yield.
inline int POLL() { return SubSystemManager().Poll(); }

// The icon an application asks for (resource id), and whether it gave one.
struct LibIconSetting {
    std::uint32_t iconId = 0;
    std::int32_t given = 0;
    std::int32_t Get(std::uint32_t& out) const {
        if (given) out = iconId;
        return given;
    }
};

// Memory settings an application's initialisation object may fill before the heap exists.
struct LibMemorySettings {
    std::int32_t optionsAllowed = 0;
    std::int32_t cmemCountGiven = 0;
    std::uint32_t cmemCount = 0;
    std::int32_t memorySizeGiven = 0;
    std::uint32_t memorySize = 0;
    std::int32_t GetCmemCount(std::uint32_t& out) const {
        if (cmemCountGiven) out = cmemCount;
        return cmemCountGiven;
    }
    std::int32_t GetMemorySize(std::uint32_t& out) const {
        if (memorySizeGiven) out = memorySize;
        return memorySizeGiven;
    }
};

// The form the library runs in, chosen by the program's initialisation object before INIT:
// the game's (the default) or the set-up programs' (the autorun and the uninstaller). The
// set-up form differs in the memory managers' handle stores, the main heap's start-up, the
// sound drivers' resource registration and the display drivers' activation handling.
enum class LibForm : std::int32_t { kGame = 0, kSetup = 1 };

struct LibFormSetting {
    LibForm form = LibForm::kGame;
    bool Setup() const { return form == LibForm::kSetup; }
};

// The program's choice among the registered subsystems: an exclusion list starts every one
// but those named (with no names, all of them: the default), an allow-list only those named.
// The program's initialisation object sets it in its _Initialise; INIT then takes each
// subsystem the list keeps out off the manager's list before starting it, so that it neither
// starts, polls nor quits, and writes no line. Subsystems already started (the program's own
// initialisation object) stay. Names compare exactly.
struct LibSubSystemList {
    const char* const* names = nullptr;
    std::size_t count = 0;
    bool allowList = false;
    // Whether the list lets the subsystem of this name start.
    bool Admits(const char* name) const;
};

extern LibIconSetting g_LibIconSetting;
extern LibMemorySettings g_LibMemorySettings;
extern LibFormSetting g_LibFormSetting;
extern LibSubSystemList g_LibSubSystemList;

// Whether the library runs in the set-up programs' form.
inline bool LibSetupForm() {
    return g_LibFormSetting.Setup();
}
