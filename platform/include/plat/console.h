// The program's console: standard output of the process, and its standard error.
#pragma once

namespace plat {

// Writes the text to the console and flushes it.
void ConsoleWrite(const char* text);

// Writes the text to the process's standard error, whatever sinks the log has: for what a
// user must see on the terminal even when no log is shown.
void ErrorWrite(const char* text);

} // namespace plat
