// A character's side of a conversation: opening, stepping, taking turns, saying lines and
// closing, and the block's place in the saved game.
#include "crew/conversation.h"

#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_records.h"
#include "crew/encounters.h"
#include "crew/knowledge.h"
#include "crew/reply_text.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "crew/shift.h"
#include "crew/speech_boxes.h"
#include "crew/talk_menu.h"
#include "crew/understanding.h"
#include "port/game_random.h"
#include "shell/game_config.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/save_stream.h"
#include "world/world_objects.h"
#include "world/world_state.h"

// Runs conversations between two characters, each holding a ConversationBlock that names the other
// as partner. StepConversation shows a pending line first, then ends a closing talk, and only then
// lets TakeTurn hear, choose or wait. SaySentence and SayScriptLine stamp both clocks, request the
// text and pass the turn. Ending takes two stages: FinishConversation only marks both sides, and
// EndConversation closes them once the last line has gone. A block's owner is found by its
// address, so these functions must be given the blocks inside the crew table.
void FillSentence(Sentence& sentence, std::int32_t sentenceClass, std::int32_t verb,
                  std::int32_t speaker, std::int32_t listener, std::int32_t tone,
                  std::int32_t grade) {
    sentence.sentenceClass = static_cast<std::uint16_t>(sentenceClass);
    sentence.verb = static_cast<std::uint16_t>(verb);
    sentence.speaker = static_cast<std::uint16_t>(speaker);
    sentence.listener = static_cast<std::uint16_t>(listener);
    sentence.tone = static_cast<std::uint8_t>(tone);
    sentence.grade = static_cast<std::uint8_t>(grade);
}

Character& BlockOwner(const ConversationBlock& block) {
    for (Character& ch : g_CrewState.characters)
        if (&ch.conversation == &block) return ch;
    // A block outside the table, such as a local copy, is taken for the player's.
    return g_CrewState.characters[kPlayerCharacter];
}

namespace {

constexpr std::int32_t kTextBufferSize = 1000;
// The talk's sight test stands for the player's eyes: the player must see the speaker.
constexpr std::int32_t kMaxPlayerDeckForScriptLines = 12;

// The partner's block; a side without a valid partner is its own partner.
ConversationBlock& PartnerBlock(ConversationBlock& block) {
    // Callers may therefore use the result without a null test, but where it matters they must
    // check whether it is the same block.
    if (block.partner < 0 || block.partner >= kCharacterCount) return block;
    return CrewMember(block.partner).conversation;
}

std::uint16_t ClockNow() {
    // Keeps 15 bits and leaves 0x8000 free for the mark that the partner has already remarked on
    // the silence.
    return static_cast<std::uint16_t>(g_GameClock.units & 0x7FFF);
}

// Clock units since the block's last line, modulo 32768.
std::int32_t UnitsSinceLastLine(const ConversationBlock& block) {
    // The mask carries the difference across the wrap: from 32760 to 5 is 13 units.
    return (ClockNow() - (block.lastLineClock & 0x7FFF)) & 0x7FFF;
}

bool SeenByPlayer(const Character& speaker) {
    return IsPositionInSight(speaker.position, CrewMember(kPlayerCharacter).position,
                             kLineSightDistance) != 0;
}

std::int32_t InstanceKind(std::int32_t instance) {
    instance &= 0xFFF;
    // An instance number beyond the table gives kind 0.
    return instance < kItemInstanceCount ? g_ItemInstances[instance].Kind() : 0;
}

// Both blocks' last-line clocks take the current count with the speaker's mark.
void StampClocks(ConversationBlock& block, ConversationBlock& partner) {
    // The mark survives later lines this way; starting or ending a conversation clears it by
    // writing the plain clock.
    const auto stamp = static_cast<std::uint16_t>(ClockNow() | (block.lastLineClock & 0x8000));
    block.lastLineClock = stamp;
    partner.lastLineClock = stamp;
}

// A line was said: both sides mark whether it was a script line, and the turn passes to the
// listener, who has a line to hear.
void PassTurn(ConversationBlock& speaker, ConversationBlock& listener, std::uint8_t scriptLine) {
    speaker.sentence.scriptLine = scriptLine;
    listener.sentence.scriptLine = scriptLine;
    speaker.scriptLine = scriptLine;
    listener.scriptLine = scriptLine;
    // The listener is written after the speaker on purpose: when a block is its own partner both
    // names mean one block, and the turn must end up with it, not be lost.
    speaker.turn = 0;
    listener.turn = 1;
    listener.heard = 1;
}

// What the speaker is doing is told from the second doing kind when it has one, its first
// Activity is followed by another, and that one is a routine activity.
bool UsesSecondDoing(const Character& speaker, const ConversationBlock& block) {
    const Activity* first = FirstActivity(speaker);
    if (block.secondDoingKind == 0 || first == nullptr || first->Last()) return false;
    const Activity* after = ActivityAfter(speaker.activityHead);
    return after != nullptr && after->Routine();
}

// The copy of the line that the reply text is chosen for; the line itself takes what the reply
// names.
Sentence ReplyCopy(const Character& speaker, ConversationBlock& block) {
    // A reference, so the changes to `n` stay in the block, where BuildReplyText later reads them.
    Sentence& n = block.sentence;
    const std::uint16_t cls = n.sentenceClass;
    // These two verbs name an item instance. The instance moves to the second object and its kind,
    // tagged 0x4000, takes the first: instance 37 of kind 12 becomes 0x400C and 37.
    if (cls == SentenceClass::kCommand && (n.verb == 60 || n.verb == 14)) {
        n.objects[1] = n.objects[0];
        n.objects[0] = static_cast<std::uint16_t>(InstanceKind(n.objects[0]) | 0x4000);
    }
    if (cls == SentenceClass::kGreeting || cls == SentenceClass::kParting)
        n.objects[0] = n.listener;
    const bool doing = cls == SentenceClass::kStatement && n.verb == 20;
    const bool second = doing && UsesSecondDoing(speaker, block);
    if (doing) {
        n.objects[0] = second ? block.secondDoingTopic[0] : block.doingTopic[0];
        n.objects[1] = second ? block.secondDoingTopic[1] : block.doingTopic[1];
    }
    // Taken after the objects are settled, so both versions agree on them; from here on only the
    // copy's class and verb change.
    Sentence copy = n;
    if (cls == SentenceClass::kGreeting || cls == SentenceClass::kParting) {
        copy.verb = TalkVerb::kGreetOrPart;
    } else if (n.verb == 36) {
        // Verb 36 and the doing statement are looked up as class 5, with a verb found from the
        // topic or the doing kind. The last argument of LookupReplyKind is 0 for a question, 1 for
        // another line with verb 36 and 2 for a doing.
        copy.sentenceClass = 5;
        copy.verb = static_cast<std::uint16_t>(
            LookupReplyKind(n.objects[0] & 0xFFF, cls == SentenceClass::kQuestion ? 0 : 1));
    } else if (doing) {
        copy.sentenceClass = 5;
        copy.verb = static_cast<std::uint16_t>(
            LookupReplyKind(second ? block.secondDoingKind : block.doingKind, 2));
    }
    return copy;
}

// Makes the block's Sentence a line of the given class and verb to the partner.
void Line(ConversationBlock& block, std::int32_t cls, std::int32_t verb, std::int32_t grade = 0) {
    // The objects are not touched, so a line that needs one must set it after this call.
    FillSentence(block.sentence, cls, verb, BlockOwner(block).index, block.partner, 0, grade);
}

// The questions a crew member opens with about what it is doing: 1 when one was asked.
bool AskAboutDoing(ConversationBlock& block, const Character& k) {
    const std::uint16_t topic = block.doingTopic[0];
    bool ask = false;
    // With kind 0 the question is asked every time, without a random draw.
    if (block.doingKind == 0) {
        Line(block, SentenceClass::kQuestion, 25);
        block.sentence.objects[0] = topic;
        return true;
    }
    // Asks where the person is only when that person is not the partner and the character does not
    // know. If it does know, a confidence above 200 still leaves a one in five chance of the
    // general question.
    if (block.doingKind == 1 && (topic & 0x3FFF) != block.partner) {
        FactAnswer answer;
        if (!(QueryFact(k, kFactPersonAt, topic & 0xFFF, 0, answer, kQueryDerive) & 0xFF)) {
            Line(block, SentenceClass::kQuestion, 26);
            block.sentence.objects[0] = topic;
            return true;
        }
        ask = answer.confidence > 200 && RandomBelow(5) == 0;
    } else {
        ask = RandomBelow(5) == 0;
    }
    if (ask) Line(block, SentenceClass::kQuestion, 20);
    return ask;
}

} // namespace

// Raises the event of a line said or heard: speaker, location 0, listener, class and verb as
// words, objects 1 and 2 as topics.
std::int32_t RaiseLineEvent(std::int32_t event, const Sentence& n, std::int32_t firstTopic) {
    // The order of the values is what the scripts receive. Objects lose their tag bits, and the
    // first topic is passed separately so that a handed-over item can be reported by its kind.
    const TaggedValue values[] = {{TaggedKind::kCharacter, n.speaker},
                                  {TaggedKind::kLocation, 0},
                                  {TaggedKind::kCharacter, n.listener},
                                  {static_cast<std::int32_t>(VK_WORD), n.sentenceClass},
                                  {static_cast<std::int32_t>(VK_WORD), n.verb},
                                  {static_cast<std::int32_t>(VK_TOPIC), firstTopic & 0xFFF},
                                  {static_cast<std::int32_t>(VK_TOPIC), n.objects[1] & 0xFFF}};
    // The count must match the number of entries above.
    return FireScriptEvent(g_CrewState, event, values, 7);
}

std::int32_t SpeakerToFace() {
    const Character& player = CrewMember(kPlayerCharacter);
    const Activity* talk = FirstActivity(player);
    // The talk must be the player's first Activity and already begun; a queued one has no speaker
    // to face yet.
    if (talk == nullptr || talk->Type() != ActivityKind::kTalk || !talk->Started() ||
        g_PointerPickMode)
        return -1;
    const bool talking =
        g_WorldState == WS_TALK || g_WorldState == WS_INVENTORY || g_WorldState == WS_POINTER;
    // Outside the talk, inventory and pointer states a speaker is faced only while the player has
    // the turn.
    if (!player.conversation.turn && !talking) return -1;
    return static_cast<std::int32_t>(talk->Other());
}

std::int32_t IsPlayerBusy() {
    const Character& player = CrewMember(kPlayerCharacter);
    return g_WorldState != WS_WALK || player.conversation.inTalk ||
                   ActivityType(player.activityHead) == ActivityKind::kTalk
               ? 1
               : 0;
}

void StartConversation(ConversationBlock& block, std::int32_t partner, std::int32_t turn,
                       std::int32_t ownIndex) {
    // Opens one side only; the other needs its own call with the roles exchanged. The
    // groupTalkMark is left to the caller.
    block.inTalk = 1;
    block.closing = 0;
    block.heard = 0;
    block.linePending = 0;
    block.partner = static_cast<std::int16_t>(partner);
    block.sentence.listener = static_cast<std::uint16_t>(partner);
    Character& other = CrewMember(partner);
    // The partner's own Sentence gets the partner as its speaker.
    other.conversation.sentence.speaker = static_cast<std::uint16_t>(partner);
    block.turn = static_cast<std::uint8_t>(turn);
    block.lastLineClock = ClockNow();
    block.speechSlot = kNoSpeechSlot;
    block.activityWord = 0;
    // The start event is raised only when the player opens the talk by having the first turn.
    if (turn && ownIndex == kPlayerCharacter) {
        const TaggedValue values[] = {{TaggedKind::kCharacter, ownIndex},
                                      {TaggedKind::kLocation, GetLocationAt(other.position)},
                                      {TaggedKind::kCharacter, partner}};
        FireScriptEvent(g_CrewState, kEventTalkStart, values, 3);
    }
}

void FinishConversation(ConversationBlock& block) {
    ConversationBlock& partner = PartnerBlock(block);
    // Only marks the end. A line already on its way can still be shown, and the closing happens in
    // a later CheckConversationEnd.
    block.closing = 1;
    partner.closing = 1;
    block.groupTalkMark = 0;
    partner.groupTalkMark = 0;
}

std::int32_t CheckConversationEnd(ConversationBlock& block) {
    // Waits for the partner's line to finish. The block's own pending line has been dealt with
    // before, since StepConversation shows it first.
    if (!block.closing || PartnerBlock(block).linePending) return 0;
    EndConversation(block);
    return 1;
}

namespace {

// The player's side closes: the menus close unless another talk follows, and the world takes
// the state saved for after the talk.
void EndPlayerSide(const Character& player, std::int32_t partner) {
    const Activity* first = FirstActivity(player);
    const Activity* after = first ? ActivityAfter(player.activityHead) : nullptr;
    // The menus stay as they are when another talk is next in the queue.
    if (g_WorldState == WS_TALK && (first == nullptr || first->Last() || after == nullptr ||
                                    after->Type() != ActivityKind::kTalk))
        BusyTalkMenus();
    const auto saved = static_cast<WorldState>(g_PendingWorldState);
    // Cleared once taken, so the saved state serves for one ending only.
    g_PendingWorldState = 0;
    if (saved == WS_POINTER || saved == WS_INVENTORY)
        g_WorldState = saved;
    else if (saved == WS_TALK)
        StartPlayerTalk(kPlayerCharacter, partner);
    else
        g_WorldState = WS_WALK;
}

// A script's talk queued after this one opens at once for its two characters.
void ReopenQueuedTalk(Character& k) {
    const Activity* first = FirstActivity(k);
    if (first == nullptr || first->Last()) return;
    Activity* next = ActivityAfter(k.activityHead);
    // Only a talk marked persistent is reopened here; an ordinary queued one is left to start by
    // itself.
    if (next == nullptr || next->Type() != ActivityKind::kTalk || !next->Persistent()) return;
    const auto otherIndex = static_cast<std::int32_t>(next->Other());
    if (otherIndex != k.index) next->SetOnHold(true);
    Character& other = CrewMember(otherIndex);
    // The first target tells who begins: 1 gives the turn to this character, 0 to the other.
    StartConversation(k.conversation, otherIndex, (next->TargetA() & 0xFF) != 0, k.index);
    k.conversation.groupTalkMark = 0;
    const Activity* theirs = FirstActivity(other);
    // The other side is opened only if its current Activity is already a talk with this character;
    // someone talking to himself needs no second opening.
    if (&other == &k || theirs == nullptr || theirs->Type() != ActivityKind::kTalk ||
        static_cast<std::int32_t>(theirs->Other()) != k.index)
        return;
    StartConversation(other.conversation, k.index, (next->TargetA() & 0xFFF) == 0, otherIndex);
    other.conversation.groupTalkMark = 0;
}

} // namespace

// Closes both sides from either one, the second through a call to itself.
void EndConversation(ConversationBlock& block) {
    Character& k = BlockOwner(block);
    const std::int32_t partner = block.partner;
    if (block.speechSlot != kNoSpeechSlot) CloseSpeech(block.speechSlot);
    if (k.index == kPlayerCharacter) EndPlayerSide(k, partner);
    // Cleared before the partner is ended: the partner's own call then finds this side closed, and
    // the two do not call each other without end.
    block.inTalk = 0;
    block.speechSlot = kNoSpeechSlot;
    // Records the meeting for this character only; the partner's call records the other direction.
    if (partner >= 0 && partner < kCharacterCount) SetMet(k, partner, 1);
    block.lastLineClock = ClockNow();
    ConversationBlock& other = PartnerBlock(block);
    if (&other != &block && other.inTalk) EndConversation(other);
    // Comes last because reopening sets inTalk again; done earlier, the new talk would be ended
    // along with the old one.
    if (block.scriptLine) ReopenQueuedTalk(k);
}

std::int32_t StepConversation(ConversationBlock& block) {
    // While a line is pending neither the end nor the next turn is considered. The answer is 1
    // once the conversation has ended.
    if (block.linePending) return ShowPendingLine(block);
    if (CheckConversationEnd(block)) return 1;
    if (block.turn) TakeTurn(block);
    return 0;
}

std::int32_t ShowPendingLine(ConversationBlock& block) {
    // A line passes through two waits over several steps: first for its text to be read, then for
    // its speech box to finish. linePending stays set through both.
    if (block.textRequest != kNoTextRequest) {
        if (TextReadState(block.textRequest) != TextRead::kRead) return 0;
        ReleaseTextRead();
        block.textRequest = kNoTextRequest;
        char text[kTextBufferSize] = {};
        // When no text comes out, control falls to the end of the method and the line counts as
        // finished in this same step.
        if (BuildReplyText(block.sentence, text, kTextBufferSize)) {
            Character& speaker = BlockOwner(block);
            const bool toSelf = block.partner == speaker.index;
            const SpeechRect rect =
                toSelf ? SpeechRect{80, 122, 160, 72} : SpeechRect{20, 150, 200, 75};
            SpeechStyle style;
            style.style = toSelf ? 32 : 16;
            block.speechSlot = OpenSpeech(rect, text, style, &speaker);
            return 0;
        }
    } else if (block.speechSlot != kNoSpeechSlot) {
        // The box stays until it reports itself done; only then is the slot given up.
        if (!IsSpeechDone(block.speechSlot)) return 0;
        CloseSpeech(block.speechSlot);
        block.speechSlot = kNoSpeechSlot;
    }
    // Cleared before the end test, because a talk with oneself would otherwise wait for its own
    // line.
    block.linePending = 0;
    return CheckConversationEnd(block);
}

void TakeTurn(ConversationBlock& block) {
    Character& k = BlockOwner(block);
    ConversationBlock& partner = PartnerBlock(block);
    Character& p = BlockOwner(partner);
    // A partner who has moved too far away ends the talk without a parting line. Both sides are
    // only marked, so the next step closes them.
    if (!IsPositionNear(k.position, p.position, kTalkDistance, 1)) {
        if (k.index == kPlayerCharacter) CloseMenuBoxes();
        FinishConversation(block);
        return;
    }
    if (block.heard) {
        // The reply waits until the partner's line has left the screen; `heard` stays set, so the
        // next step tries again.
        if (partner.linePending) return;
        block.heard = 0;
        // A script line is heard but not answered, since the script decides what is said next.
        if (block.scriptLine) return;
        if (HearSentence(k, partner.sentence)) {
            SaySentence(block);
        } else if (k.index != kPlayerCharacter) {
            // A crew member without a reply returns the turn without setting the partner's
            // `heard`, so the partner goes on to a new line. The player instead keeps the turn and
            // answers through the menus.
            block.turn = 0;
            partner.turn = 1;
        }
        return;
    }
    if (k.index != kPlayerCharacter) {
        // In a scripted talk the crew member waits and does not choose a line of its own.
        if (block.scriptLine) return;
        if (ChooseLine(block, 0))
            SaySentence(block);
        else
            FinishConversation(block);
        return;
    }
    // The state change makes this run once; in later steps the menus are already open and only the
    // silence is measured.
    if (g_WorldState != WS_TALK) {
        g_WorldState = WS_TALK;
        StartPlayerTalk(kPlayerCharacter, p.index);
    }
    if (UnitsSinceLastLine(block) <= kSilenceUnits) return;
    // The remark is written into the partner's Sentence, with the partner as speaker, although it
    // is the player's turn.
    FillSentence(partner.sentence, SentenceClass::kStatement, TalkVerb::kSilenceRemark, p.index,
                 k.index, 0, 0);
    // The first long silence brings a remark and the talk goes on; a second one ends it.
    if (!(block.lastLineClock & kSilenceRemarked)) {
        HoldTalkMenus();
        partner.sentence.grade = 7;
        SaySentence(partner);
        // Must follow SaySentence, which stamps both clocks without the mark. Both blocks take it,
        // so it holds whoever speaks next.
        const auto marked = static_cast<std::uint16_t>(ClockNow() | kSilenceRemarked);
        block.lastLineClock = marked;
        partner.lastLineClock = marked;
        return;
    }
    partner.sentence.grade = HoldsTalkPose(p) ? 1 : 0;
    BusyTalkMenus();
    // Both sides are already closing when the last line is said. It is still shown, because the
    // end waits for a pending line.
    FinishConversation(block);
    SaySentence(partner);
}

std::int32_t SaySentence(ConversationBlock& block) {
    Character& s = BlockOwner(block);
    ConversationBlock& partner = PartnerBlock(block);
    StampClocks(block, partner);
    // Cleared here as well as in PassTurn, because a script that takes over the event below
    // returns before the turn passes.
    if (block.scriptLine) {
        block.scriptLine = 0;
        partner.scriptLine = 0;
    }
    const Sentence& n = block.sentence;
    const bool give = n.sentenceClass == SentenceClass::kCommand && n.verb == 60;
    // A nonzero answer means a script has dealt with the line: no text is shown and the turn stays
    // where it is. The event must come before ReplyCopy, which rewrites the object that the topic
    // is taken from.
    if (RaiseLineEvent(kEventSay, n, give ? InstanceKind(n.objects[0]) : n.objects[0])) return 1;
    // A line out of the player's sight, or one whose text can't be queued, still counts as said;
    // only its text is missing, and the turn passes at once.
    if (SeenByPlayer(s)) {
        const Sentence copy = ReplyCopy(s, block);
        const std::uint16_t request = QueueReply(s, copy);
        if (request != kNoTextRequest) {
            block.linePending = 1;
            block.textRequest = request;
        }
    }
    PassTurn(block, partner, 0);
    return 1;
}

std::uint16_t SayScriptLine(ConversationBlock& block, std::int32_t line) {
    Character& s = BlockOwner(block);
    ConversationBlock& partner = PartnerBlock(block);
    StampClocks(block, partner);
    std::uint16_t request = kNoTextRequest;
    // Lets a scripted talk be shown without sight of the speaker while both sides are in it and
    // the player's deck is 12 or lower.
    const bool bothTalking =
        block.inTalk && partner.inTalk &&
        CrewMember(kPlayerCharacter).position.deck <= kMaxPlayerDeckForScriptLines;
    if (SeenByPlayer(s) || bothTalking) {
        request = QueueScriptLine(line);
        if (request != kNoTextRequest) {
            block.linePending = 1;
            block.textRequest = request;
        }
    }
    // The 1 marks both sides, which keeps TakeTurn from answering or choosing a line by itself.
    PassTurn(block, partner, 1);
    return request;
}

std::int32_t ChooseLine(ConversationBlock& block, std::int32_t opening) {
    const Character& k = BlockOwner(block);
    // One draw from 0 to 99 steers the whole choice: below 50 brings talk, from 50 on a greeting,
    // an insult or a parting.
    const std::int32_t r = RandomBelow(100);
    // A parting that has been decided on overrides the draw and marks both sides for closing
    // before the line is said.
    if (block.partNext) {
        Line(block, SentenceClass::kParting, TalkVerb::kGreetOrPart);
        FinishConversation(block);
        return 1;
    }
    const std::int32_t relation =
        block.partner >= 0 && block.partner < kCharacterCount ? k.relations[block.partner] : 0;
    if (r < 50) {
        // When opening, a draw below 25 tries a question first; if none is asked, the choice goes
        // on to topics and small talk.
        if (opening && r < 25 && AskAboutDoing(block, k)) return 1;
        if (RandomBelow(3) == 0) {
            // One time in three a topic is sought. 0xFFFF means there is none, and small talk
            // follows instead.
            const std::uint16_t topic = TopicToTell(k.index, block.partner);
            if (topic != 0xFFFF) {
                Line(block, SentenceClass::kStatement, 36, topic & 0xFF);
                block.sentence.objects[0] = static_cast<std::uint16_t>(0xC000 | topic);
                return 1;
            }
        }
        static constexpr std::uint16_t kSmallTalk[] = {18, 12, 5, 8};
        // An opening uses only the first two remarks. Later the fourth is added when relation and
        // respect together exceed 5: 4 and 2 allow all four, 3 and 2 only three.
        const std::int32_t choices = opening ? 2 : relation + g_PlayerRespect > 5 ? 4 : 3;
        Line(block, SentenceClass::kStatement, kSmallTalk[RandomBelow(choices)]);
        return 1;
    }
    // The draw is 50 to 99 here, so the limit runs from -2 down to -14; a draw of 60 gives -5.
    const std::int32_t limit = 10 - r / 4;
    // Three times in four a sum at or below the limit turns the line unfriendly, so the more the
    // speaker dislikes the partner, the more draws lead to an insult. The grade comes from the
    // relation: -30 gives 40 >> 4 = 2.
    if ((GameRand() & 3) != 0 && relation + g_PlayerRespect <= limit) {
        if (opening)
            Line(block, SentenceClass::kGreeting, TalkVerb::kGreetOrPart);
        else
            Line(block, SentenceClass::kStatement, TalkVerb::kInsult,
                 ((relation + 70) >> 4) & 0xFF);
        return 1;
    }
    if (opening) {
        Line(block, SentenceClass::kGreeting, TalkVerb::kGreetOrPart);
    } else {
        Line(block, SentenceClass::kParting, TalkVerb::kGreetOrPart);
        // The mark is set before the caller says the parting line, which is still shown before the
        // talk closes.
        FinishConversation(block);
    }
    return 1;
}

std::int32_t HasOpenSpeech(const ConversationBlock& block) {
    // Either side's box counts; a block without a valid partner looks only at its own.
    if (block.speechSlot != kNoSpeechSlot) return 1;
    if (block.partner < 0 || block.partner >= kCharacterCount) return 0;
    return CrewMember(block.partner).conversation.speechSlot != kNoSpeechSlot ? 1 : 0;
}

void ResetConversationLines() {
    for (Character& ch : g_CrewState.characters)
        if (ch.figure.flags & 0x1) DropPendingLine(ch.conversation);
}

void DropPendingLine(ConversationBlock& block) {
    // The text read is cancelled even when no line is pending.
    if (block.textRequest != kNoTextRequest) CancelTextRead(block.textRequest);
    if (!block.linePending) return;
    block.linePending = 0;
    // The slot is only forgotten here, not closed.
    block.speechSlot = kNoSpeechSlot;
    block.textRequest = kNoTextRequest;
    // An ordinary line can be said again from its Sentence, which requests its text anew. A script
    // line's number is not kept in the block, so that line is dropped.
    if (!block.scriptLine) SaySentence(block);
}

namespace {

// A saved field that names nothing becomes none, with one line on cerr.
template <typename T>
void CheckLoaded(T& field, std::int32_t low, std::int32_t high, T none, const char* what) {
    // The value for none is accepted even though it lies outside the range, as -1 does for a
    // partner.
    if (field == none || (field >= low && field <= high)) return;
    if (cerr) *cerr << "Crew: a conversation loads a bad " << what << "; it is none\n";
    field = none;
}

} // namespace

void LoadConversation(ConversationBlock& block) {
    // Done before the block is overwritten, since the number of the running text read would be
    // lost with it.
    if (block.textRequest != kNoTextRequest) CancelTextRead(block.textRequest);
    // Read into a local block first, so a failed read leaves the conversation's other fields as
    // they were.
    ConversationBlock read;
    if (!g_SaveStream.ReadBytes(&read, sizeof read)) return;
    CheckLoaded<std::int16_t>(read.partner, 0, kCharacterCount - 1, -1, "partner");
    CheckLoaded<std::uint16_t>(read.textRequest, 0, 9, kNoTextRequest, "text request");
    CheckLoaded<std::uint8_t>(read.speechSlot, 0, 6, kNoSpeechSlot, "speech slot");
    block = read;
    // Called on the block in the table, not on the local copy, because saying the line again looks
    // up the owner by address.
    DropPendingLine(block);
}
