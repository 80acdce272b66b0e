// Script commands that teach characters topics and facts.
#include "crew/character.h"
#include "crew/deck_lists.h"
#include "crew/knowledge.h"
#include "crew/script_commands.h"
#include "crew/script_values.h"
#include "world/position.h"

namespace {

// Within this distance of the teller a character on its deck hears the topic.
constexpr std::int32_t kTellDistance = 4096;

// The character and the topic of two expressions.
template <void (*Act)(std::int32_t, std::int32_t)>
std::uint32_t TopicCommand(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t character = Evaluate(context, at);
    const std::uint32_t topic = Evaluate(context, at);
    if (g_ScriptFault == nullptr && CharacterOf(character) != nullptr)
        Act(TagInt(character), TagInt(topic));
    return at;
}

// The topic to everyone listed on the teller's deck within reach of it, the teller too.
void TellAround(const std::uint32_t* a, std::int32_t) {
    const Character* teller = CharacterOf(a[0]);
    if (teller == nullptr) return;
    const DeckListEntry* list = DeckListOf(teller->position.deck);
    if (list == nullptr) return;
    for (std::int32_t i = 0; i < list->count; ++i) {
        const Character& other = CrewMember(list->characters[i]);
        if (IsWithinDistance(other.position, teller->position, kTellDistance))
            SetTopicBit(other.index, TagInt(a[1]));
    }
}

// A fact given outright: character, type, subject, object, value.
void GiveFact(const std::uint32_t* a, std::int32_t) {
    Character* owner = CharacterOf(a[0]);
    if (owner != nullptr)
        AddFact(*owner, TagInt(a[1]), TagInt(a[2]), TagInt(a[3]), TagInt(a[4]), 0);
}

} // namespace

void AddKnowledgeCommands(ScriptCommand* table) {
    table[24] = TopicCommand<SetTopicBit>;
    table[45] = TopicCommand<ClearTopicBit>;
    table[50] = ArgList<TellAround>;
    table[25] = ArgList<GiveFact>;
}
