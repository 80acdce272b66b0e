// Meetings between characters, the start of a talk, the chance tests and the faces; whether the
// player is free to talk.
#include "crew/encounters.h"

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/deck_lists.h"
#include "crew/shift.h"
#include "port/graphics_glue.h"
#include "shell/game_config.h"
#include "world/game_clock.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

// Lets a walking character meet the others on its deck and may turn one meeting into a talk.
// CheckEncounters goes through the deck list, keeps the met marks and passes a fresh meeting to
// TryConversation. That one tests whether the pair is inclined, has StartTalk queue a talk
// Activity on both sides and open the conversation, and then says a first line or closes it again.
bool IsListening(std::int32_t type) {
    return type >= ActivityKind::kFirstListening && type <= ActivityKind::kLastListening;
}

std::int32_t FirstType(const Character& ch) {
    return ActivityType(ch.activityHead);
}

// Whether m can be met by someone now.
bool CanBeMet(const Character& ch, const Character& m) {
    if (&m == &ch || m.conversation.partNext || !m.active || m.conversation.inTalk) return false;
    const std::int32_t type = FirstType(m);
    if (type == ActivityKind::kTalk || IsListening(type)) return false;
    return m.index != kPlayerCharacter || !IsPlayerBusy();
}

} // namespace

// The class numbers do not rise with the value: -30 gives 1, 0 gives 0 and 30 gives 3.
std::int32_t ReactionClass(std::int32_t value) {
    if (value < -64) return 2;
    if (value < -20) return 1;
    if (value < 20) return 0;
    if (value < 64) return 3;
    return 4;
}

std::int32_t Chance(std::int32_t a, std::int32_t b) {
    // With a 10 and b 14, 74 is taken off in all, so only a roll above 74 comes out positive; with
    // a 0 it is 39.
    const std::int32_t raised = a > 1 ? a + 25 : a;
    return static_cast<std::int16_t>(RandomBelow(100) - b - raised - 25);
}

std::int32_t PercentAbove(std::int32_t p) {
    return RandomBelow(100) > p ? 1 : 0;
}

void CheckEncounters(Character& ch) {
    const ConversationBlock& talk = ch.conversation;
    if (talk.inTalk || talk.scriptLine || talk.partNext) return;
    // A character off the decks meets no one.
    const DeckListEntry* list = DeckListOf(ch.position.deck);
    if (list == nullptr) return;
    const std::uint16_t head = ch.activityHead;
    const bool following = ActivityType(head) == ActivityKind::kFollow;
    for (std::int32_t i = 0; i < list->count; ++i) {
        Character& m = g_CrewState.characters[list->characters[i]];
        if (!CanBeMet(ch, m)) continue;
        const bool met = HasMet(ch, m.index) != 0;
        const bool near = IsPositionNear(ch.position, m.position, kEncounterDistance, 0) != 0;
        if (!near) {
            // Clearing the mark once they are apart makes their next approach count as a new
            // meeting.
            if (met) SetMet(ch, m.index, 0);
            continue;
        }
        // The last-line clock keeps the units modulo 32768, so the pause is counted in that
        // ring too: against the whole count it would be over at once from the second day on.
        const std::int32_t since = (g_GameClock.units - talk.lastLineClock) & 0x7FFF;
        const bool again = since > kMeetAgainUnits;
        if ((met && !again) || (following && ActivityTargetA(head) == m.index)) continue;
        // The mark is set before the attempt, so a refused talk counts as a meeting as well.
        SetMet(ch, m.index, 1);
        if (TryConversation(ch, m)) return;
    }
}

std::int32_t TryConversation(Character& ch, Character& m) {
    const std::int32_t chType = FirstType(ch);
    if (IsListening(chType) && ActivityOther(ch.activityHead) == m.index) return 0;
    if (ch.conversation.inTalk || m.conversation.inTalk || chType == ActivityKind::kTalk ||
        FirstType(m) == ActivityKind::kTalk)
        return 0;
    // The group test is rolled only when the relation test fails; it passes for rolls of 61 and
    // up.
    const bool inclined = Chance(ch.relations[m.index] + g_PlayerRespect, 14) > 0 ||
                          (ch.group == m.group && PercentAbove(60));
    if (!inclined || !StartTalk(ch, m, 0, 0)) return 0;
    if (ChooseLine(ch.conversation, 1)) {
        SaySentence(ch.conversation);
        // A crew member greets the player in passing with one line.
        if (m.index == kPlayerCharacter) FinishConversation(ch.conversation);
        return 1;
    }
    // With no line to say, the conversation is closed and 0 lets CheckEncounters go on to the next
    // character.
    FinishConversation(ch.conversation);
    return 0;
}

std::int32_t StartTalk(Character& ch, Character& m, std::int32_t immediate, std::int32_t routine) {
    if (!ch.active || !m.active) return 0;
    ActivitySpec spec;
    spec.type = ActivityKind::kTalk;
    spec.actor = ch.index;
    spec.other = m.index;
    spec.targetA = 1;
    spec.priorityBias = immediate;
    const std::uint16_t own = CreateActivity(spec, 0, routine);
    if (own == kNoActivity) return 0;
    if (&m != &ch) {
        spec.actor = m.index;
        spec.other = ch.index;
        spec.targetA = 0;
        // Both sides need their Activity: when the second cannot be made, the first is taken back
        // so that no one talks alone.
        if (CreateActivity(spec, 0, routine) == kNoActivity) {
            RemoveActivity(own, ch);
            return 0;
        }
    }
    // When the talk may not open yet, the Activities stay queued and the answer is still 1.
    const bool openNow = immediate || !ch.conversation.scriptLine ||
                         (g_WorldState == WS_TALK && ch.index == kPlayerCharacter);
    if (openNow) {
        StartConversation(ch.conversation, m.index, 1, ch.index);
        StartConversation(m.conversation, ch.index, 0, m.index);
    }
    return 1;
}

void SetFace(const Character& ch, std::int32_t reactionClass) {
    if (ch.index < kFirstWalker) return;
    // Each condition has a block of ten variants: condition 3 with class 4 shows variant 35.
    SetSubTextureVariant(g_LimbTextureBank, ch.index - kFirstWalker,
                         ch.condition * 10 + reactionClass + 1);
}
