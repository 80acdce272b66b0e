// Short aliases of long names, computed from the folder's listing each time: the host keeps
// no short names, so the alias of a name depends on its neighbours as it does on Windows.
#include "short_names.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <numeric>
#include <system_error>

namespace plat::detail {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool IsShortName(const std::string& name) {
    // These two would fail the length test below, since nothing stands before their first dot.
    if (name == "." || name == "..") return true;
    if (name.find(' ') != std::string::npos) return false;
    const auto dot = name.find('.');
    // Both searches agree when there is one dot or none; a second dot makes them differ.
    if (dot != name.rfind('.')) return false;
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    const std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
    // A name such as ".profile" has an empty base and is therefore not short.
    return base >= 1 && base <= 8 && ext <= 3;
}

// Sorts indices instead of the names, so that numbers follow name order while each alias lands at
// its name's own place.
std::vector<std::string> ShortAliases(const std::vector<std::string>& names) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = strcasecmp(names[a].c_str(), names[b].c_str());
        // Names that differ only in case are ordered by their exact bytes, so the numbering does
        // not depend on the order of the listing.
        return c != 0 ? c < 0 : names[a] < names[b];
    });
    std::vector<std::string> aliases(names.size());
    std::map<std::string, int> counts;
    for (std::size_t i : order) {
        const std::string& name = names[i];
        // Such a name keeps its empty alias and uses up no number.
        if (IsShortName(name)) continue;
        const auto dot = name.rfind('.');
        std::string base, ext;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const char c = name[k];
            if (c == ' ' || (c == '.' && k != dot)) continue;
            if (dot != std::string::npos && k >= dot) {
                if (k > dot && ext.size() < 3) ext += c;
            } else {
                base += c;
            }
        }
        // "Long File.v2.html" has gathered "LongFilev2" and "htm" by now and becomes LONGFI~1.HTM
        // when it is the first of its kind.
        base = Upper(base.substr(0, 6));
        ext = Upper(ext);
        // The key includes the extension: "Program Files" and "Program Files (x86)" share one and
        // get 1 and 2, while "Program Files.txt" starts again at 1.
        const int number = ++counts[base + "." + ext];
        aliases[i] = base + "~" + std::to_string(number) + (ext.empty() ? "" : "." + ext);
    }
    return aliases;
}

bool LooksLikeAlias(const std::string& name) {
    const auto tilde = name.find('~');
    // The position of the tilde is also the number of characters before it.
    if (tilde == std::string::npos || tilde < 1 || tilde > 6) return false;
    std::size_t k = tilde + 1;
    const std::size_t digits = k;
    while (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k])))
        ++k;
    if (k == digits) return false;
    if (k == name.size()) return true;
    // A dot needs something after it: "STARTM~1.TXT" passes and "STARTM~1." does not.
    return name[k] == '.' && name.size() - k - 1 >= 1 && name.size() - k - 1 <= 3;
}

// Lists the whole folder, because a number in an alias depends on the neighbours. A folder that
// cannot be opened yields no names and so an empty answer.
std::string FindByAlias(const std::string& folder, const std::string& alias) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    const auto aliases = ShortAliases(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names without an alias are skipped, or an empty text would match the first of them.
        if (!aliases[i].empty() && strcasecmp(aliases[i].c_str(), alias.c_str()) == 0)
            return names[i];
    }
    return {};
}

} // namespace plat::detail
