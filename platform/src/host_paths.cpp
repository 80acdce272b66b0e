// Turning a Windows-style path of the program into a path on the host.
#include "host_paths.h"

#include <cctype>

#include "plat/drives.h"

namespace plat::detail {

bool HostPathFor(const char* path, std::string& hostPath) {
    hostPath.clear();
    if (path == nullptr) return false;
    std::string p(path);
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // A drive letter goes through the drive table.
        DriveEntry drive;
        if (!FindDrive(p[0], drive)) return false;
        std::string rest = p.substr(2);
        if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
        hostPath = drive.hostFolder + rest;
        return true;
    }
    hostPath = p;
    return true;
}

} // namespace plat::detail
