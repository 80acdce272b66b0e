// Turning a Windows-style path of the program into a path on the host.
#include "host_paths.h"

#include <cctype>

namespace plat::detail {

bool HostPathFor(const char* path, std::string& hostPath) {
    hostPath.clear();
    if (path == nullptr) return false;
    std::string p(path);
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // Drive letters belong to the drive table; until a drive is mapped there is none.
        return false;
    }
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    hostPath = p;
    return true;
}

} // namespace plat::detail
