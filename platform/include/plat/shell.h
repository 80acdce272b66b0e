// Shell links: the component calls a program makes to put a shortcut into the start menu
// (CoCreateInstance of the shell link, its IPersistFile to save it), the character
// conversion the save's wide path needs, and the shell's change notice.
//
// A saved shortcut is a small text file of our own at the link's path, three lines: the
// target, the working folder and the description. Nothing on the host reads it; the tests do
// (plat/testing/shell.h).
#pragma once

#include "plat/ddraw.h"
#include "plat/types.h"

namespace plat {

using HRESULT = LONG;
using WCHAR = char16_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103u);

inline bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}
inline bool FAILED(HRESULT result) {
    return result < 0;
}

extern const GUID CLSID_ShellLink;
extern const GUID IID_IShellLinkA;
extern const GUID IID_IPersistFile;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The component calls work between CoInitialize and the matching CoUninitialize (the calls
// count); CoCreateInstance answers CO_E_NOTINITIALIZED outside them.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

class IPersistFile {
public:
    virtual HRESULT QueryInterface(const GUID& id, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Writes the link's shortcut file at path. Fails as a file write fails (a read-only drive,
    // a missing folder).
    virtual HRESULT Save(const WCHAR* path, BOOL remember) = 0;

protected:
    virtual ~IPersistFile() = default;
};

class IShellLinkA {
public:
    // IID_IPersistFile gives the link's save interface (counted as a reference of the link).
    virtual HRESULT QueryInterface(const GUID& id, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetPath(const char* path) = 0;
    virtual HRESULT SetWorkingDirectory(const char* folder) = 0;
    virtual HRESULT SetDescription(const char* text) = 0;

protected:
    virtual ~IShellLinkA() = default;
};

// Only CLSID_ShellLink with IID_IShellLinkA is known.
HRESULT CoCreateInstance(const GUID& classId, void* outer, DWORD context, const GUID& id,
                         void** object);

// Converts the system's 8-bit text (CP_ACP, each byte one character) to wide characters.
// length -1 takes the text to its terminator, which is converted too. With outLength 0 the
// characters needed are answered; otherwise the characters written, 0 when they do not fit.
constexpr UINT CP_ACP = 0;
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out,
                        int outLength);

// The shell's change notice: recorded for the tests (SHCNF_PATHA: the items are paths), and
// nothing else.
constexpr LONG SHCNE_CREATE = 0x2;
constexpr LONG SHCNE_DELETE = 0x4;
constexpr UINT SHCNF_PATHA = 0x1;
void SHChangeNotify(LONG event, UINT flags, const void* item1, const void* item2);

} // namespace plat
