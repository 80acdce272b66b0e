// Script commands that act on characters and groups: properties, facing, poses, attitudes, and
// the commands whose work the conversations, Activities and knowledge carry out.
#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_records.h"
#include "crew/script_commands.h"
#include "crew/script_queries.h"
#include "crew/talk_menu.h"
#include "port/fixed_math.h"
#include "shell/game_config.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "world/locations.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

// A topic word: an item kind value + 0x4000, a location + 0x8000, else the low 16 bits.
std::uint16_t TopicWord(std::uint32_t v) {
    // The tag decides the range, so item kind 5 becomes 0x4005 and location 5 becomes 0x8005; the
    // sum is cut to 16 bits.
    if (TagKind(v) == VK_ITEMKIND) return static_cast<std::uint16_t>(0x4000 + TagInt(v));
    if (TagKind(v) == VK_LOCATION) return static_cast<std::uint16_t>(0x8000 + TagInt(v));
    return static_cast<std::uint16_t>(v);
}

void SetBit(std::uint8_t& byte, std::uint8_t mask, bool on) {
    byte = static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
}

// Needs c in 0..63, which the caller proves through CharacterOf. Most properties are one byte of
// the personal block, and the branches map the property number to its offset; 43, 44, 53 and 54 go
// to the second doing or the flags instead. Numbers without a branch, such as 45, change nothing.
void WriteCharacterProperty(std::int32_t c, std::uint8_t p, std::int64_t index, std::uint32_t v,
                            std::uint32_t t1, std::uint32_t t2) {
    std::uint8_t* block = PersonalBlock(c);
    Character& ch = g_CrewState.characters[c];
    // Stores the low byte of the value and drops a write outside the block, because the offset can
    // include an index computed by the script.
    const auto put = [&](std::int64_t at) {
        if (at >= 0 && at < kPersonalBlockBytes) block[at] = static_cast<std::uint8_t>(v);
    };
    if (p == 0) {
        put(67 + 38);
    } else if (p <= 12) {
        put(p);
    } else if (p == 13) {
        // One byte per character from offset 13: index 5 is byte 18. A larger index must not run
        // on into the bytes of other properties.
        if (index < kCharacterCount) put(13 + index);
    } else if (p == 14) {
        put(77 + index);
    } else if (p <= 39) {
        // Properties 15..39 are bytes 82..106. Number 39 replaces the whole byte 106, whose low
        // three bits are also properties 40..42.
        put(67 + p);
    } else if (p <= 42) {
        // 40, 41 and 42 give the masks 1, 2 and 4; the other bits of the byte stay as they are.
        SetBit(block[106], static_cast<std::uint8_t>(1u << (p - 40)), TagValue(v) != 0);
    } else if (p == 43) {
        if (TagValue(v) != 0)
            SetSecondDoing(c, TagInt(v), TopicWord(t1), TopicWord(t2));
        else
            SetSecondDoing(c, 0, 0, 0);
    } else if (p == 44) {
        SetBit(ch.flags, 0x02, TagValue(v) != 0);
    } else if (p == 53) {
        // The four high bits are cleared first, so values 1 and 2 exclude each other and any other
        // value leaves neither bit. This also takes away the 0x40 that property 54 sets.
        ch.flags = static_cast<std::uint8_t>(ch.flags & 0x0F);
        if (TagValue(v) == 2) ch.flags |= 0x20;
        if (TagValue(v) == 1) ch.flags |= 0x10;
    } else if (p == 54) {
        ch.flags |= 0x40;
    }
}

// Operands come in the order object, property byte, index (13 and 14 only), value, and two topics
// (43 on a character only). All are read before the object is checked, since the cursor must reach
// the next command even when nothing is written.
std::uint32_t WriteProperty(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t object = Evaluate(context, at);
    const std::uint8_t p = ReadByte(at);
    std::int64_t index = 0;
    if (p == 13 || p == 14) index = TagValue(Evaluate(context, at));
    const std::uint32_t v = Evaluate(context, at);
    std::uint32_t t1 = 0;
    std::uint32_t t2 = 0;
    // The test is on the tag alone, not CharacterOf: the two topics stand in the code even when
    // the character number is out of range.
    if (p == 43 && TagKind(object) == VK_CHARACTER) {
        t1 = Evaluate(context, at);
        t2 = Evaluate(context, at);
    }
    if (g_ScriptFault != nullptr) return at;
    const std::int32_t n = TagInt(object);
    if (CharacterOf(object) != nullptr) {
        WriteCharacterProperty(n, p, index, v, t1, t2);
    } else if (TagKind(object) == VK_STATION) {
        if (p == 49) g_StoryCounter = TagInt(v);
        if (p == 50) SetMachineDecay(TagValue(v) != 0);
        if (p == 51) g_StationPoints = TagInt(v);
        // Station properties are separate tests on p, and a number other than 49..52 is ignored.
        if (p == 52) SetShipAltitude(TagInt(v));
    } else if (TagKind(object) != VK_CHARACTER) {
        // A character value with a bad number is kept out of this branch, or its number would be
        // taken for an item's. Property 39 treats n as an item instance, 48 as an item kind.
        if (p == 39) {
            if (ItemInstance* item = Instance(n)) item->SetQuantity(TagInt(v));
        } else if (p == 48 && n < kItemKindCount) {
            g_ItemKinds[n].weight = static_cast<std::uint8_t>(v);
        }
    }
    return at;
}

// Turns the player to its wanted heading at once, the view snapping to it.
void FacePlayer(std::int32_t heading) {
    // A full turn is 4096, so the mask wraps any heading into 0..4095: -1024 becomes 3072.
    g_PlayerHeading = heading & 4095;
    g_ViewSnapRequest = 1;
}

// The kind of the second argument chooses the target: the item found for that kind, another
// character, or plain numbers. Without a matching item nobody turns.
void Face(const std::uint32_t* a, std::int32_t n) {
    Character* c = CharacterOf(a[0]);
    if (c == nullptr) return;
    const std::uint32_t target = a[1];
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool halt = false;
    if (TagKind(target) == VK_ITEMKIND) {
        const std::int32_t item = FindItemOfKind(c->position, TagInt(target), 1);
        if (item == kNoItem) return;
        x = g_ItemInstances[item].X();
        y = g_ItemInstances[item].Y();
    } else if (const Character* other = CharacterOf(target)) {
        x = other->position.x;
        y = other->position.y;
        halt = true;
    } else {
        // A plain number means a heading for the player but the x of a point for everyone else.
        if (c->index == kPlayerCharacter) {
            FacePlayer(TagInt(target));
            return;
        }
        // The cast restores the sign of a 16-bit coordinate, so 65535 is read as -1. A missing y
        // counts as 0.
        x = static_cast<std::int16_t>(TagValue(target));
        y = n > 2 ? static_cast<std::int16_t>(TagValue(a[2])) : 0;
    }
    if (c->index == kPlayerCharacter)
        FacePlayer(ratan2(x - c->position.x, y - c->position.y));
    else
        FaceCharacterTo(c->index, x, y, halt);
}

// Command 54: every member of the group towards every member of a target group, or towards
// one character.
void Attitudes(const std::uint32_t* a, std::int32_t) {
    // The target comes first in the list and the group whose attitude changes second. The value is
    // a signed byte, so 0xFF means -1. A group number out of range ends the command without a
    // change.
    const std::uint32_t target = a[0];
    const std::uint32_t group = TagValue(a[1]);
    const auto value = static_cast<std::int8_t>(a[2]);
    if (group >= kGroupCount) return;
    const Group& members = g_CrewState.groups[group];
    if (TagKind(target) == VK_GROUP && TagValue(target) < kGroupCount)
        SetGroupsAttitude(members, g_CrewState.groups[TagValue(target)], value);
    else if (CharacterOf(target) != nullptr)
        SetGroupAttitude(members, TagInt(target), value);
}

// CharacterOf serves only as the range and kind check here; the call itself takes the number.
void Animate(const std::uint32_t* a, std::int32_t) {
    if (CharacterOf(a[0]) != nullptr) SetFigureAnimation(TagInt(a[0]), TagInt(a[1]));
}

void PartNext(const std::uint32_t* a, std::int32_t) {
    if (CharacterOf(a[0]) != nullptr) SetPartNext(TagInt(a[0]), static_cast<std::uint8_t>(a[1]));
}

std::uint32_t MarkFigure(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t c = Evaluate(context, at);
    if (g_ScriptFault == nullptr && CharacterOf(c) != nullptr) SetFigureFlag6(TagInt(c));
    return at;
}

std::uint32_t Face22(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t c = Evaluate(context, at);
    const std::uint32_t faceClass = Evaluate(context, at);
    if (g_ScriptFault == nullptr && CharacterOf(c) != nullptr)
        SetFace(TagInt(c), TagInt(faceClass));
    return at;
}

// Command 28: puts the character at once at a Location (with a place hint) or at a deck, cell
// and point. The player leaves the talk menus first; a character in a talk is asked to finish
// it and the command waits. A routine Activity at the head of the queue starts again from the
// new place.
std::uint32_t PlaceCommand(ScriptInfo& context, std::uint32_t k) {
    // Waiting answers k, so the next pass reads and evaluates all operands again from the start.
    std::uint32_t at = k + 1;
    const std::uint32_t who = Evaluate(context, at);
    std::uint32_t a[kScriptArgs] = {};
    const std::int32_t n = EvaluateArgs(context, at, a);
    Character* ch = CharacterOf(who);
    if (g_ScriptFault != nullptr || ch == nullptr || n < 1) return at;
    if (ch->index == kPlayerCharacter) {
        if (g_WorldState == WS_TALK) EndPlayerTalk();
        if (g_WorldState == WS_INVENTORY || g_WorldState == WS_POINTER) CloseTalkMenus();
    }
    // The character is moved only on a later pass, once the talk is no longer at the head of its
    // queue.
    if (ActivityType(ch->activityHead) == ActivityKind::kTalk) {
        FinishConversation(ch->conversation);
        return k;
    }
    Position place;
    std::int32_t hint = -1;
    // With four or more arguments the list runs deck, cell, x, y, while Set takes x, y, cell,
    // deck. With fewer, the first is a Location and the optional second the hint, which stays -1
    // when absent.
    if (n >= 4) {
        place.Set(static_cast<std::int16_t>(TagInt(a[2])), static_cast<std::int16_t>(TagInt(a[3])),
                  static_cast<std::uint16_t>(TagInt(a[1])),
                  static_cast<std::uint8_t>(TagInt(a[0])));
    } else {
        const std::int32_t location = TagInt(a[0]);
        if (location < 0 || location >= kLocationCount) return at;
        const Location& l = g_Locations[location];
        place.Set(0, 0, l.cell, static_cast<std::uint8_t>(l.deck));
        if (n >= 2) hint = TagInt(a[1]);
    }
    PlaceCharacter(*ch, place, hint);
    // Clearing the started mark must follow the placing, so that the routine begins from the new
    // position.
    if (Activity* first = FirstActivity(*ch); first != nullptr && first->Routine())
        first->SetStarted(false);
    return at;
}

// The player's held item of a kind used as a device, or with a false flag the device stopped.
void UseHeldItem(const std::uint32_t* args, std::int32_t n) {
    if (n < 1) return;
    // The item is looked up before the flag is read, so stopping the device also needs the player
    // to hold an item of that kind. A missing flag means use.
    const std::int32_t instance =
        FindItemOfKind(g_CrewState.characters[kPlayerCharacter], TagInt(args[0]) & 0xFFFF);
    if (instance == kNoItem) return;
    if (n >= 2 && TagInt(args[1]) == 0)
        StopDevice();
    else
        UseItemInWorld(instance, 0);
}

} // namespace

// The table must have kScriptCommandCount entries. The talk and knowledge groups are added from
// here, so whoever fills the table must not count on another call for them.
void AddCrewCommands(ScriptCommand* table) {
    table[17] = WriteProperty;
    table[43] = ArgList<Face>;
    table[52] = ArgList<Animate>;
    table[56] = MarkFigure;
    table[22] = Face22;
    table[53] = ArgList<PartNext>;
    table[54] = ArgList<Attitudes>;
    table[28] = PlaceCommand;
    table[57] = ArgList<UseHeldItem>;
    AddTalkCommands(table);
    AddKnowledgeCommands(table);
}
