// A figure's step each frame: the hold count, the frames of the current sequence, the choice of
// the next sequence when it ends (a terminal sequence's follower, a pending one-shot, a random
// idle, the other half of the walk cycle or a transition towards the wanted animation), the
// footsteps at changes of the walk, and the pose.
#include <optional>

#include "port/game_random.h"
#include "port/port_calls.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/figure_pose.h"
#include "world/scene_cells.h"
#include "world/world_sound.h"

std::int32_t g_FiguresMaySound = 1;

namespace {

constexpr std::int32_t kMaleFootstep = 44;
constexpr std::int32_t kMaleFootstepVolume = 1200;
constexpr std::int32_t kOtherFootstep = 45;
constexpr std::int32_t kOtherFootstepVolume = 1000;
constexpr std::uint8_t kOneShotKind = 0;
constexpr std::uint8_t kIdleKind = 1;
constexpr std::uint8_t kTransitionKind = 4;

bool IsWalkSequence(std::int32_t s) {
    return s == 0 || s == 1;
}

void PlayFootstep(const Figure& figure) {
    const std::int32_t sample = figure.bodyType == 0 ? kMaleFootstep : kOtherFootstep;
    const std::int32_t volume = figure.bodyType == 0 ? kMaleFootstepVolume : kOtherFootstepVolume;
    const std::int32_t base = RelNote2Pitch(static_cast<std::int32_t>(kWorldSampleBank), sample, 0);
    // The game sound places the sample at the root frame once it plays positioned samples.
    PlaySamplePitched(sample, volume, base + (GameRand() & 63));
}

// The pairs of S that name the one-shot with kind 0 or 1.
bool PairsNameOneShot(const FigureTransitionEntry& entry, std::uint8_t oneShot) {
    for (std::int32_t i = 0; i < entry.pairCount; ++i) {
        const std::uint8_t kind = entry.pairs[2 * i];
        if ((kind == kOneShotKind || kind == kIdleKind) && entry.pairs[2 * i + 1] == oneShot)
            return true;
    }
    return false;
}

// The index in W's list of the first member of E's list that W lists; W's count when none.
std::int32_t SharedMemberIndex(const FigureGroupEntry& e, const FigureGroupEntry& w) {
    for (std::int32_t i = 0; i < e.count; ++i)
        for (std::int32_t j = 0; j < w.count; ++j)
            if (w.members[j] == e.members[i]) return j;
    return w.count;
}

bool Lists(const FigureGroupEntry& e, std::int32_t group) {
    for (std::int32_t i = 0; i < e.count; ++i)
        if (e.members[i] == group) return true;
    return false;
}

// The sequence S's group entry asks for towards the wanted animation, or nothing when the
// figure keeps S.
std::optional<std::int32_t> TransitionTowardsWanted(Figure& figure,
                                                    const FigureTransitionEntry& s) {
    const std::optional<FigureGroupEntry> e = FindFigureGroup(figure.bodyType, s.group);
    const std::optional<FigureGroupEntry> w =
        FindFigureGroup(figure.bodyType, figure.wantedAnimation);
    if (!e || !w) return std::nullopt;
    std::int32_t p = Lists(*e, figure.wantedAnimation) ? 0 : SharedMemberIndex(*e, *w);
    const std::int32_t g = w->firstSequence;
    for (std::int32_t i = 0; i < s.pairCount; ++i) {
        if (s.pairs[2 * i] != kTransitionKind) continue;
        p = s.pairs[2 * i + 1];
        // Byte 2 of the target's entry is compared with the wanted animation's first sequence,
        // as the table is laid out: a transition sequence is terminal, and its byte 2 names
        // the sequence it leads into.
        const std::optional<FigureTransitionEntry> target = PeekFigureTransition(p);
        if (target && target->byte2 == g) return p;
    }
    // None leads there: the last target examined starts.
    return p;
}

// The sequence that follows S when it ends, or nothing when S repeats.
std::optional<std::int32_t> NextSequence(Figure& figure, const FigureSequence& current) {
    const std::int32_t s = figure.currentSequence;
    const std::optional<FigureTransitionEntry> entry = FindFigureTransition(figure.bodyType, s);
    if (!entry) return std::nullopt;
    if (entry->group == kTerminalGroup) {
        if (figure.oneShot == s) figure.oneShot = kNoOneShot;
        // The entry's next byte names the sequence that follows, as the table has it.
        return entry->byte1;
    }
    if (entry->group == figure.wantedAnimation) {
        if (figure.oneShot != kNoOneShot) {
            if (PairsNameOneShot(*entry, figure.oneShot)) return figure.oneShot;
            return std::nullopt;
        }
        if (s > 1 && (figure.flags & FigureFlag::kNoRandomIdles) == 0) {
            const std::int32_t r = GameRand() & 63;
            if (r < entry->pairCount && entry->pairs[2 * r] == kIdleKind)
                return entry->pairs[2 * r + 1];
        }
        if (IsWalkSequence(s)) {
            figure.wantedAnimation = 1 - s;
            return 1 - s;
        }
        return std::nullopt;
    }
    if ((current.flags & SequenceFlag::kMayTurn) == 0 || FigureFacesWantedHeading(figure) ||
        WantedAnimationCanTurn(figure))
        return TransitionTowardsWanted(figure, *entry);
    return std::nullopt;
}

// Starts the sequence when the body has it; a number the tables do not hold leaves the figure
// in its sequence.
void StartIfKnown(Figure& figure, std::int32_t s) {
    if (FindFigureSequence(figure.bodyType, s)) StartSequence(figure, s);
}

} // namespace

void StartSequence(Figure& figure, std::int32_t s) {
    if (g_FiguresMaySound != 0 && (IsWalkSequence(s) || IsWalkSequence(figure.currentSequence)))
        PlayFootstep(figure);
    figure.currentSequence = static_cast<std::uint8_t>(s);
    figure.frame = 0;
    figure.holdCount = 0;
}

void StepFigureRecord(Figure& figure) {
    if ((figure.flags & FigureFlag::kShown) == 0) return;
    if (figure.holdCount != 0) {
        --figure.holdCount;
        return;
    }
    std::optional<FigureSequence> sequence =
        FindFigureSequence(figure.bodyType, figure.currentSequence);
    if (!sequence) {
        // A sequence the body does not have (a saved game's): the wanted animation's first
        // plays instead, when the body has that.
        const std::optional<FigureGroupEntry> group =
            FindFigureGroup(figure.bodyType, figure.wantedAnimation);
        if (!group || !(sequence = PeekFigureSequence(figure.bodyType, group->firstSequence)))
            return;
        figure.currentSequence = group->firstSequence;
        figure.frame = 0;
    }
    if (figure.frame < sequence->frameCount - 1) {
        ++figure.frame;
    } else {
        figure.frame = 0;
        // Without ANIM.ASC the figure stands still in its sequence.
        if (!FigureAnimationLoaded()) return;
        if (const std::optional<std::int32_t> next = NextSequence(figure, *sequence)) {
            StartIfKnown(figure, *next);
            if (figure.currentSequence == *next)
                sequence = FindFigureSequence(figure.bodyType, figure.currentSequence);
        }
        figure.flags &= static_cast<std::uint8_t>(~(FigureFlag::kMayStep | FigureFlag::kMayTurn));
        if (sequence->flags & SequenceFlag::kMayStep) figure.flags |= FigureFlag::kMayStep;
        if (sequence->flags & SequenceFlag::kMayTurn) figure.flags |= FigureFlag::kMayTurn;
    }
    figure.holdCount = sequence->hold;
    PoseFigure(figure, *sequence, figure.frame);
}
