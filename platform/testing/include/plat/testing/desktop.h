// The user's shared desktop for tests: leaving it again, so that each test joins afresh.
#pragma once

namespace plat::testing {

// Leaves the desktop joined with plat::JoinUserDesktop: this process's listing and mailbox
// are removed and the other programs' windows are no longer seen.
void LeaveUserDesktop();

} // namespace plat::testing
