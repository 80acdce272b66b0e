// The desktop shared by the programs of one user: the top-level windows of every process that
// joined it take part in GetTopWindow and GetWindow(GW_HWNDNEXT) of the others, answer
// GetClassNameA and GetWindowTextA there, are raised in their own process by SetForegroundWindow
// and take WM_USER from PostMessageA at their process's next message pump.
#pragma once

namespace plat {

// Joins the user's desktop, kept in the folder "windows" of the per-user data folder
// (plat/folders.h). A process that never joins sees only its own windows. Answers false, and
// the process stays on its own, when the folder cannot be used. Joining again does nothing.
bool JoinUserDesktop();

} // namespace plat
