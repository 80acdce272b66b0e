// C runtime file access over the platform's paths (Windows paths, see plat/files.h), and the
// C runtime's drive and folder calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct CrtFile;

// Modes as the C runtime takes them ("r", "rb", "w", "a", "r+b" ...). Opening for writing
// fails on a drive that cannot be written.
CrtFile* fopen(const char* path, const char* mode);
int fclose(CrtFile* file);
// Reads at most count-1 characters up to and including a line feed; null at end of file.
char* fgets(char* buffer, int count, CrtFile* file);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, CrtFile* file);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, CrtFile* file);
int fputs(const char* text, CrtFile* file);
int fflush(CrtFile* file);
// Origins of fseek.
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;
// 0 on success; a position before the start of the file fails.
int fseek(CrtFile* file, std::int32_t offset, int origin);
// The position, or -1.
std::int32_t ftell(CrtFile* file);
// Deletes a file; 0 on success.
int remove(const char* path);

// Drives are numbered 1 = A:, 2 = B:, 3 = C: ...
// The current drive, 0 while no drive is current.
int _getdrive();
// Makes drive n current; 0 on success, -1 when it does not exist. _chdrive(0) leaves no drive
// current, as after a start outside every drive's folder.
int _chdrive(int drive);
// The current folder of a drive (0: the current drive) as a full path ("C:\GAMES"); null when
// the drive does not exist or the buffer is too small.
char* _getdcwd(int drive, char* buffer, int length);
char* _getcwd(char* buffer, int length);
// Changes the current folder of the path's drive and makes that drive current; 0 on success.
int _chdir(const char* path);
// 0 on success.
int _mkdir(const char* path);
int _rmdir(const char* path);
// The full path of a path, against the current drive and folders; null when the path or its
// drive is not valid or the buffer is too small.
char* _fullpath(char* out, const char* path, std::size_t length);

// Sizes of the parts of a split path, terminators included.
constexpr std::size_t _MAX_DRIVE = 3;
constexpr std::size_t _MAX_DIR = 256;
constexpr std::size_t _MAX_FNAME = 256;
constexpr std::size_t _MAX_EXT = 256;
// Splits "C:\A\B\NAME.EXT" into "C:", "\A\B\", "NAME" and ".EXT" (any output may be null).
// Parts longer than their buffer are cut.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

} // namespace plat
