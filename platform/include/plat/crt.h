// C runtime file access over the platform's paths (Windows-style names, backslashes allowed).
#pragma once

#include <cstddef>

namespace plat {

struct CrtFile;

// Modes as the C runtime takes them ("r", "rb", "w", "a", "r+b" ...).
CrtFile* fopen(const char* path, const char* mode);
int fclose(CrtFile* file);
// Reads at most count-1 characters up to and including a line feed; null at end of file.
char* fgets(char* buffer, int count, CrtFile* file);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, CrtFile* file);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, CrtFile* file);
int fputs(const char* text, CrtFile* file);
int fflush(CrtFile* file);
// Deletes a file; 0 on success.
int remove(const char* path);

} // namespace plat
