// The drive table as text (KALV_DRIVES, see plat/process.h): how a child process inherits its
// parent's drives.
#pragma once

#include <string>
#include <vector>

#include "plat/drives.h"

namespace plat::detail {

std::string FormatDriveList(const std::vector<DriveEntry>& drives);
// False, with the reason in `error`, when the text is not a drive list; `drives` is then
// untouched.
bool ParseDriveList(const std::string& text, std::vector<DriveEntry>& drives, std::string& error);
// Every drive of the table, by letter.
std::vector<DriveEntry> AllDrives();
// True when the table is a real run's own default (not a test's, nor one from KALV_DRIVES).
bool DefaultDriveTableInUse();

} // namespace plat::detail
