// Global memory blocks, and the clipboard that keeps blocks of data by format for every
// program.
#pragma once

#include <cstddef>

#include "plat/window.h"

namespace plat {

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000; // a block meant for another program (the clipboard)

// A block of bytes reached through its handle (every block is; GlobalLock answers where it
// lies). Null when the system has no room for it.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Counts a lock and answers the block's bytes; null for a block that does not exist.
void* GlobalLock(HGLOBAL block);
// Takes one lock away; answers non-zero while the block is still locked.
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block; answers null when it did, the handle when there is no such block.
HGLOBAL GlobalFree(HGLOBAL block);

constexpr UINT CF_TEXT = 1; // text of 8-bit characters ending in a zero

// Fails while another thread or another program has the clipboard open.
BOOL OpenClipboard(HWND owner);
// Frees the data of every format; the window that opened the clipboard becomes its owner.
// Fails unless the calling thread has the clipboard open.
BOOL EmptyClipboard();
// Puts a block on the clipboard under a format, in place of the block there before (which is
// freed). The clipboard owns the block from then on and the program must not free it.
// Answers the block; null unless the calling thread has the clipboard open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// Fails unless the calling thread has the clipboard open.
BOOL CloseClipboard();

} // namespace plat
