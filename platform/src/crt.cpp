// C runtime file access over host files, reached through the platform's path mapping.
#include "plat/crt.h"

#include <cstdio>

#include "host_paths.h"

namespace plat {

struct CrtFile {
    std::FILE* host = nullptr;
};

CrtFile* fopen(const char* path, const char* mode) {
    std::string host;
    if (mode == nullptr || !detail::HostPathFor(path, host)) return nullptr;
    // The host has no text mode: "t" is dropped, "b" is harmless.
    std::string m;
    for (const char* c = mode; *c; ++c) {
        if (*c != 't') m += *c;
    }
    std::FILE* f = std::fopen(host.c_str(), m.c_str());
    if (f == nullptr) return nullptr;
    return new CrtFile{f};
}

int fclose(CrtFile* file) {
    if (file == nullptr) return -1;
    int r = std::fclose(file->host);
    delete file;
    return r;
}

char* fgets(char* buffer, int count, CrtFile* file) {
    if (file == nullptr) return nullptr;
    return std::fgets(buffer, count, file->host);
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, CrtFile* file) {
    if (file == nullptr) return 0;
    return std::fread(buffer, size, count, file->host);
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, CrtFile* file) {
    if (file == nullptr) return 0;
    return std::fwrite(buffer, size, count, file->host);
}

int fputs(const char* text, CrtFile* file) {
    if (file == nullptr || text == nullptr) return -1;
    return std::fputs(text, file->host);
}

int fflush(CrtFile* file) {
    if (file == nullptr) return -1;
    return std::fflush(file->host);
}

int remove(const char* path) {
    std::string host;
    if (!detail::HostPathFor(path, host)) return -1;
    return std::remove(host.c_str());
}

} // namespace plat
