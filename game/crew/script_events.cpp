// Script events: each event the world raises is offered to the trigger lists it concerns.
#include "crew/script_events.h"

#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/script_machine.h"
#include "crew/script_queries.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"

namespace {

// A list named by a parameter's low bits, or null when the index is outside its table.
ScriptTrigger* ItemKindList(std::uint32_t v) {
    // The tag is stripped first, so the list depends on the number alone. The value is unsigned,
    // which makes the upper bound a sufficient check.
    const std::uint32_t n = TagValue(v);
    return n < kItemKindCount ? g_ItemKinds[n].scripts : nullptr;
}

ScriptTrigger* LocationList(std::uint32_t v) {
    const std::uint32_t n = TagValue(v);
    return n < kLocationCount ? g_Locations[n].scripts : nullptr;
}

ScriptTrigger* ObjectList(std::uint32_t v) {
    const std::uint32_t n = TagValue(v);
    return n < kWorldObjectCount ? g_WorldObjects[n].scripts : nullptr;
}

ScriptTrigger* CharacterList(std::uint32_t v) {
    const std::uint32_t n = TagValue(v);
    return n < kCharacterCount ? CharacterScripts(static_cast<std::int32_t>(n)) : nullptr;
}

} // namespace

// Offers the event first to the list of the thing it concerns, then to the subject character's own
// and group lists, and last to the global list. Each list is offered the event even if an earlier
// one started a script, so one event can start several.
std::int32_t FireScriptWords(std::int32_t event, const std::uint32_t* p) {
    static const std::uint32_t kNone[kScriptParams] = {};
    // The zeros serve only the lookups here. The original pointer is passed on, and OfferEvent
    // turns a null into zero parameters itself.
    const std::uint32_t* q = p != nullptr ? p : kNone;
    std::int32_t started = 0;
    std::uint32_t subject = 0;
    switch (event) {
    case 2:
    case 7:
    case 12:
        started |= OfferEventToList(LocationList(q[1]), event, p);
        subject = q[0];
        break;
    case 3:
        subject = q[2];
        break;
    case 6:
    case 30:
        started |= OfferEventToList(ObjectList(q[1]), event, p);
        subject = q[2];
        break;
    case 8:
        // Event 8 concerns an item kind when parameter 0 is nonzero; with 0 there it concerns the
        // character in parameter 2.
        started |= OfferEventToList(TagValue(q[0]) != 0 ? ItemKindList(q[0]) : CharacterList(q[2]),
                                    event, p);
        subject = q[3];
        break;
    case 10:
    case 32:
        subject = q[0];
        break;
    case 16:
    case 18:
    case 22:
    case 24:
    case 31:
        // The player's knowledge is updated before the lists are offered the event, so script
        // conditions already see the item kind as known. The whole tagged word is compared, so
        // another kind of value with the player's number doesn't match.
        if (q[2] == Tagged(VK_CHARACTER, kPlayerCharacter) && TagValue(q[0]) < kItemKindCount) {
            SetItemKindKnown(static_cast<std::int32_t>(TagValue(q[0])));
            if (event == 18 || event == 31)
                RevealItemKind(static_cast<std::int32_t>(TagValue(q[0])));
        }
        started |= OfferEventToList(ItemKindList(q[0]), event, p);
        subject = q[2];
        break;
    case 25:
    case 26:
        // These events name no subject. Going on below would take subject 0 for character 0 and
        // offer the event to that character's lists.
        return OfferEventToList(GlobalScripts(), event, p);
    default:
        // An event number not listed above reaches no list, not even the global one, so a new
        // event needs a case here.
        return 0;
    }
    if (TagValue(subject) < kCharacterCount) {
        const auto s = static_cast<std::int32_t>(TagValue(subject));
        started |= OfferEventToList(CharacterScripts(s), event, p);
        const std::uint8_t* block = PersonalBlock(s);
        // Byte 2 of the personal block is the character's group number; a number outside the table
        // means no group list is offered the event.
        if (block != nullptr && block[2] < kScriptGroupCount)
            started |= OfferEventToList(GroupScripts(block[2]), event, p);
    }
    started |= OfferEventToList(GlobalScripts(), event, p);
    return started;
}

// Records the event, then packs each kind and value into one tagged word for FireScriptWords.
// Values beyond kScriptParams are dropped, and missing ones stay 0.
std::int32_t FireScriptEvent(CrewState&, std::int32_t event, const TaggedValue* values,
                             std::int32_t count) {
    RecordScriptEvent(event, values, count);
    if (values == nullptr || count <= 0) return FireScriptWords(event, nullptr);
    std::uint32_t params[kScriptParams] = {};
    for (std::int32_t i = 0; i < count && i < kScriptParams; ++i)
        params[i] = Tagged(static_cast<std::uint32_t>(values[i].kind),
                           static_cast<std::uint32_t>(values[i].value));
    return FireScriptWords(event, params);
}
