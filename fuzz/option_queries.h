// Queries of an option store that every option target makes: the names the library and the
// game read, and every name and group found in the stored records themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"

namespace kalv::fuzz {

inline void QueryOptions(COptionStore& store) {
    static const char* const kNames[] = {"memsize", "numcmems", "driver", "debugwin", "findpath",
                                         "sound",   "x",        "a",      ""};
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    std::vector<std::string> records;
    // Enough records to reach every kind of item; the queries grow with the square of them.
    constexpr std::size_t kRecordsQueried = 16;
    for (CListNode* n = store.Records().head; n != nullptr && records.size() < kRecordsQueried;
         n = n->next) {
        const std::string text = static_cast<COptionRecord*>(n)->text;
        records.push_back(text);
        // The record's first name, its group, and the name after the group.
        const std::size_t end = text.find_first_of("=,");
        const std::string head = text.substr(0, end);
        const std::size_t colon = head.find(':');
        names.push_back(head.substr(head[0] == '+' || head[0] == '-' ? 1 : 0));
        if (colon != std::string::npos) names.push_back(head.substr(colon + 1));
    }
    char text[64];
    for (const std::string& name : names) {
        std::int32_t n = 0;
        std::uint32_t u = 0;
        store.GetInt(name.c_str(), n);
        store.GetInt(name.c_str(), u);
        store.GetSwitch(name.c_str(), n);
        store.GetString(name.c_str(), text, sizeof text);
        store.GetString(name.c_str(), text, 1);
        for (const std::string& group : names) {
            store.GetGroupInt(group.c_str(), name.c_str(), n);
            store.GetGroupSwitch(group.c_str(), name.c_str(), n);
            store.GetGroupString(group.c_str(), name.c_str(), text, sizeof text);
        }
    }
    for (const std::string& record : records) {
        store.ToggleFlag(record.c_str());
        store.GetFlag(record.c_str());
    }
    // Removal cuts items out of the records and drops those left empty.
    for (const std::string& name : names) {
        store.RemoveSwitch(name.c_str());
        store.RemoveValue(name.c_str());
        store.RemoveGroupValue(name.c_str(), "a");
        store.RemoveGroupSwitch("a", name.c_str());
    }
}

} // namespace kalv::fuzz
