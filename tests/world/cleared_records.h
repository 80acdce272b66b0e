// Records a test clears for its case, cleared as a new game clears them: the names of the cast
// and of the item kinds are the program's own, set once when it starts, and every later test's
// game shows them.
#pragma once

#include <cstdint>

#include "crew/character.h"
#include "world/items.h"

inline void ClearCharacter(Character& ch, std::int32_t index) {
    Character cleared;
    cleared.index = static_cast<std::uint8_t>(index);
    cleared.title = ch.title;
    cleared.firstName = ch.firstName;
    cleared.surname = ch.surname;
    ch = cleared;
}

// The kind becomes `with`, keeping its name.
inline void ClearItemKind(ItemKind& kind, ItemKind with = {}) {
    with.name = kind.name;
    kind = with;
}
