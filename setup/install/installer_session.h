// What the autorun window asks of the installer that occupies its central area: one step a
// frame until it answers that it has finished, then its shutdown.
#pragma once

#include <cstdint>

#include "core/options.h"

class CMEM;

class CInstallerSession {
public:
    virtual ~CInstallerSession() = default;
    // One frame of the installer: non-zero when it has finished and may be closed.
    virtual std::int32_t Step() = 0;
    // Ends the installer before it is deleted.
    virtual void Shutdown() = 0;
};

// Opens the installer in the window whose memory handle is given; null when it cannot open.
CInstallerSession* CreateInstaller(COptionStore& options, CMEM* windowHandle);
