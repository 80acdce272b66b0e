// The program's console: standard output of the process.
#pragma once

namespace plat {

// Writes the text to the console and flushes it.
void ConsoleWrite(const char* text);

} // namespace plat
