// Internal side of the clipboard and global memory (clipboard.cpp) for the test control.
#pragma once

#include <optional>
#include <string>

namespace plat::detail {

// The text of the clipboard's CF_TEXT block, up to its zero (or its end); none without one.
std::optional<std::string> ClipboardText();
// Frees the clipboard's blocks and closes it; no other program holds it.
void ResetClipboard();
// Another program has the clipboard open (or no longer).
void SetClipboardHeldElsewhere(bool held);
// Global memory blocks that exist now, those of the clipboard included.
int LiveGlobalBlocks();

} // namespace plat::detail
