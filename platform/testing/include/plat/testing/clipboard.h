// The clipboard for tests: an empty clipboard per test, what it holds, another program
// holding it open, and the global memory blocks alive.
#pragma once

#include <optional>
#include <string>

namespace plat::testing {

// Empties and closes the clipboard when made and again when it goes.
class ClipboardScope {
public:
    ClipboardScope();
    ~ClipboardScope();
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
};

// The clipboard's text (CF_TEXT) up to its zero; none when it holds no text.
std::optional<std::string> ClipboardText();

// While an object lives, another program has the clipboard open.
class ClipboardHeldElsewhere {
public:
    ClipboardHeldElsewhere();
    ~ClipboardHeldElsewhere();
    ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
    ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;
};

// Global memory blocks that exist now, those on the clipboard included.
int LiveGlobalBlocks();

} // namespace plat::testing
