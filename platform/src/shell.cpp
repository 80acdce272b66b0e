// Shell links over the platform's files: the link object gathers its texts and writes them as
// a shortcut file of three lines when saved.
#include "plat/shell.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host_memory.h"
#include "plat/crt.h"
#include "shell_state.h"

namespace plat {

const GUID CLSID_ShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace detail {

// The state is built once in memory taken straight from malloc and is never destroyed, so calls
// made while static objects go still find it. Callers hold ShellMutex while they use it.
ShellState& Shell() {
    static auto* state = new (std::malloc(sizeof(ShellState))) ShellState;
    return *state;
}

std::mutex& ShellMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

class ShellLink;

// The file side of a link. It is a member of the ShellLink it refers to, so it lives exactly as
// long and takes no reference of its own; its reference calls go to the link, which keeps one
// count for both interfaces.
class LinkFile : public IPersistFile {
public:
    explicit LinkFile(ShellLink& link) : m_link(link) {}
    HRESULT QueryInterface(const GUID& id, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Save(const WCHAR* path, BOOL remember) override;

private:
    ShellLink& m_link;
};

class ShellLink : public detail::HostObject, public IShellLinkA {
public:
    // The result is cleared first, so an unknown interface leaves null behind. Whichever pointer
    // goes out, the link's single count rises, and the caller owes one Release.
    HRESULT QueryInterface(const GUID& id, void** object) override {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        if (id == IID_IShellLinkA) {
            *object = static_cast<IShellLinkA*>(this);
        } else if (id == IID_IPersistFile) {
            *object = &m_file;
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The count is copied because delete destroys the member before the return.
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT SetPath(const char* path) override { return Keep(m_target, path); }
    HRESULT SetWorkingDirectory(const char* folder) override { return Keep(m_folder, folder); }
    HRESULT SetDescription(const char* text) override { return Keep(m_description, text); }

    // The mutex covers only the look at failSaves and is free again before the file is written. A
    // text that was not set still gives its empty line: a target of A.EXE, no folder and the
    // description Game become A.EXE, an empty line and Game.
    HRESULT Save(const std::string& path) {
        {
            std::lock_guard lock(detail::ShellMutex());
            if (detail::Shell().failSaves) return STG_E_CANTSAVE;
        }
        CrtFile* file = fopen(path.c_str(), "w");
        if (file == nullptr) return STG_E_CANTSAVE;
        const detail::HostString text = m_target + "\n" + m_folder + "\n" + m_description + "\n";
        const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
        // Buffered output may reach the file only at the close, so a failed close counts as a
        // failed save. The file is closed even after a short write.
        const bool closed = fclose(file) == 0;
        return written && closed ? S_OK : STG_E_CANTSAVE;
    }

private:
    // The text is copied, so the caller may free its own. Null is refused and the earlier text
    // stays.
    static HRESULT Keep(detail::HostString& field, const char* text) {
        if (text == nullptr) return E_INVALIDARG;
        field = text;
        return S_OK;
    }

    // Starts at one: this is the reference that CoCreateInstance hands to its caller without an
    // AddRef.
    ULONG m_references = 1;
    LinkFile m_file{*this};
    detail::HostString m_target, m_folder, m_description;
};

HRESULT LinkFile::QueryInterface(const GUID& id, void** object) {
    return m_link.QueryInterface(id, object);
}
ULONG LinkFile::AddRef() {
    return m_link.AddRef();
}
ULONG LinkFile::Release() {
    return m_link.Release();
}
// The whole path is narrowed before the link opens anything, so a refused path creates no file.
// Character 0xE9 becomes the byte 0xE9, while 0x20AC ends the save.
HRESULT LinkFile::Save(const WCHAR* path, BOOL) {
    if (path == nullptr) return E_INVALIDARG;
    std::string narrow;
    for (const WCHAR* c = path; *c != 0; ++c) {
        // The system's 8-bit text holds nothing above 255.
        if (*c > 0xFF) return STG_E_CANTSAVE;
        narrow += static_cast<char>(*c);
    }
    return m_link.Save(narrow);
}

// Without the path flag the item is not read as text, and the record gets an empty string.
detail::HostString PathItem(UINT flags, const void* item) {
    if (item == nullptr || (flags & SHCNF_PATHA) == 0) return {};
    return static_cast<const char*>(item);
}

} // namespace

// One count serves the whole process, not each thread. CoCreateInstance refuses to work while it
// is zero.
HRESULT CoInitialize(void*) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::ShellMutex());
    ++detail::Shell().comInitCount;
    return S_OK;
}

void CoUninitialize() {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::ShellMutex());
    // A surplus call stops at zero; a negative count would pass the test for zero in
    // CoCreateInstance.
    if (detail::Shell().comInitCount > 0) --detail::Shell().comInitCount;
}

HRESULT CoCreateInstance(const GUID& classId, void* outer, DWORD, const GUID& id, void** object) {
    detail::HostHeapScope hostHeap;
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    {
        std::lock_guard lock(detail::ShellMutex());
        if (detail::Shell().comInitCount == 0) return CO_E_NOTINITIALIZED;
    }
    if (!(classId == CLSID_ShellLink) || outer != nullptr) return REGDB_E_CLASSNOTREG;
    // Only the link interface can be asked for here; a program gets the file interface from the
    // link's QueryInterface.
    if (!(id == IID_IShellLinkA)) return E_NOINTERFACE;
    *object = static_cast<IShellLinkA*>(new ShellLink);
    return S_OK;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, WCHAR* out,
                        int outLength) {
    detail::HostHeapScope hostHeap;
    if (codePage != CP_ACP || text == nullptr || outLength < 0) return 0;
    // A negative length includes the terminator: "AB" with -1 counts 3, and with length 2 it
    // counts 2 and gets no terminator. An output length of zero asks for this count and writes
    // nothing.
    const int count = length < 0 ? static_cast<int>(std::strlen(text)) + 1 : length;
    if (outLength == 0) return count;
    if (out == nullptr || count > outLength) return 0;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return count;
}

void SHChangeNotify(LONG event, UINT flags, const void* item1, const void* item2) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::ShellMutex());
    detail::Shell().changes.push_back({event, PathItem(flags, item1), PathItem(flags, item2)});
}

} // namespace plat
