// The short 8.3 names that Windows gives long file names ("START MENU" -> "STARTM~1"), so
// that a program may name a folder either way.
#pragma once

#include <string>
#include <vector>

namespace plat::detail {

// True when the name already fits 8.3 (one to eight characters, an optional extension of up to
// three, no blanks, at most one dot): such a name has no alias.
bool IsShortName(const std::string& name);

// The alias of each name of one folder, in the order given (empty for a name that fits 8.3):
// blanks and every dot but the last dropped, upper case, the first six characters, "~" and a
// number counting 1, 2 ... among the names with the same six characters and extension, in
// name order (case folded), then the first three characters of the extension.
std::vector<std::string> ShortAliases(const std::vector<std::string>& names);

// True when the text has the form of an alias: one to six characters, "~", a number, and an
// optional extension of up to three characters.
bool LooksLikeAlias(const std::string& name);

// The entry of host folder whose alias equals alias without regard to case; empty when none.
std::string FindByAlias(const std::string& folder, const std::string& alias);

} // namespace plat::detail
