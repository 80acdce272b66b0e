// Figures in the scene: attaching a figure's root under a frame, showing and hiding its limbs,
// dressing them with the costume's limb models (shared between figures by use counts), the
// wanted animation, and the points of a figure that the walking, picking and speech read.
#include "world/figure.h"

#include <array>

#include "core/output_stream.h"
#include "crew/character.h"
#include "port/models.h"
#include "port/render_list.h"
#include "world/figure_data.h"
#include "world/figure_pose.h"
#include "world/figure_tables.h"
#include "world/walking.h"

namespace ft = figure_tables;

namespace {

// The figure each root slot steps.
Figure* g_slotFigures[kDrawSlotCount] = {};

// A costume choice's models: how many figures use it and its node, or a node per limb of its
// group.
struct ChoiceModels {
    // The models are requested when this goes from 0 to 1 and released when it returns to 0.
    std::int32_t uses = 0;
    // -1 marks a part without a model. The list needs a -1 for each limb, as an entry left out
    // would be 0, which LimbNode takes for a real node.
    std::array<std::int16_t, ft::kMaxGroupLimbs> nodes{-1, -1, -1, -1, -1};
};
std::array<std::array<ChoiceModels, ft::kMaxChoices>, ft::kCostumeGroupCount> g_choices;

constexpr std::int32_t kCostumeModelTag = 0;

// The figure's choice of the group, or -1 (reported) when its row or the choice is not in the
// tables.
std::int32_t CostumeChoice(const Figure& figure, std::int32_t group) {
    // A bad row fails for every group alike, so only group 0 reports it and a walk over the groups
    // prints one line.
    if (figure.costumeRow >= ft::kCostumeRowCount) {
        if (cerr && group == 0)
            *cerr << "Figure : body " << static_cast<int>(figure.bodyType) << ": costume row "
                  << static_cast<int>(figure.costumeRow) << " is not in the tables\n";
        return -1;
    }
    const std::int32_t choice =
        ft::kCostumeTable[figure.costumeRow][static_cast<std::size_t>(group)];
    if (choice >= ft::kCostumeGroups[static_cast<std::size_t>(group)].choiceCount) {
        if (cerr)
            *cerr << "Figure : body " << static_cast<int>(figure.bodyType) << ": costume choice "
                  << choice << " of group " << group << " is not in the tables\n";
        return -1;
    }
    return choice;
}

// Does no checking: the choice must have come through CostumeChoice. A range with a count of 0
// means that the choice has no model of its own.
ft::SectorRange ChoiceRange(std::int32_t group, std::int32_t choice) {
    return ft::kChoiceSectorRanges[static_cast<std::size_t>(group)]
                                  [static_cast<std::size_t>(choice)];
}

// Fills in the nodes of a choice whose first user has just arrived. A group of one limb gets a
// single model; a larger one has its model split into a node for each limb.
void RequestChoice(std::int32_t group, std::int32_t choice, ChoiceModels& models) {
    const ft::CostumeGroup& g = ft::kCostumeGroups[static_cast<std::size_t>(group)];
    const ft::SectorRange range = ChoiceRange(group, choice);
    if (g.limbCount == 1) {
        models.nodes[0] = static_cast<std::int16_t>(
            RequestModel(ft::kCostumePackFile, range.first, range.count, kCostumeModelTag));
        return;
    }
    // The list works both ways: the tag, the number of parts, then each part's word offset in the
    // model. RequestModelParts puts the part's node in place of each offset.
    std::int16_t parts[2 + ft::kMaxGroupLimbs] = {kCostumeModelTag,
                                                  static_cast<std::int16_t>(g.limbCount)};
    for (std::int32_t p = 0; p < g.limbCount; ++p)
        parts[2 + p] = static_cast<std::int16_t>(p * ft::kCostumePartWords);
    RequestModelParts(ft::kCostumePackFile, range.first, range.count, parts);
    for (std::int32_t p = 0; p < g.limbCount; ++p)
        models.nodes[static_cast<std::size_t>(p)] = parts[2 + p];
}

// The node the limb's slot draws: its costume choice's part while the figure's limb models are
// loaded and the choice has one, else the limb's default model.
std::int16_t LimbNode(const Figure& figure, std::int32_t limb) {
    if (figure.flags & FigureFlag::kLimbModelsLoaded) {
        for (std::int32_t group = 0; group < ft::kCostumeGroupCount; ++group) {
            const ft::CostumeGroup& g = ft::kCostumeGroups[static_cast<std::size_t>(group)];
            for (std::int32_t p = 0; p < g.limbCount; ++p) {
                if (g.limbs[static_cast<std::size_t>(p)] != limb) continue;
                const std::int32_t choice = CostumeChoice(figure, group);
                // Leaves only the search of this group. Later groups are still tried for the limb
                // before the default model is used.
                if (choice < 0 || ChoiceRange(group, choice).count <= 0) break;
                const std::int16_t node =
                    g_choices[static_cast<std::size_t>(group)][static_cast<std::size_t>(choice)]
                        .nodes[static_cast<std::size_t>(p)];
                // A negative node means this part has no model, so the search goes on and can end
                // at the default model.
                if (node >= 0) return node;
            }
        }
    }
    return static_cast<std::int16_t>(
        BaseLimbModel(ft::kDefaultLimbModel[static_cast<std::size_t>(limb)]));
}

// The sequence that opens the wanted animation for this body. A body without that animation keeps
// its current sequence.
std::int32_t FirstSequenceOfWanted(const Figure& figure) {
    const std::optional<FigureGroupEntry> group =
        FindFigureGroup(figure.bodyType, figure.wantedAnimation);
    return group ? group->firstSequence : figure.currentSequence;
}

} // namespace

// Runs as the update of a root's draw slot and finds the figure by slot number; a slot whose
// figure has been detached is passed over.
void StepFigure(std::int32_t slot) {
    if (slot >= 0 && slot < kDrawSlotCount && g_slotFigures[slot] != nullptr)
        StepFigureRecord(*g_slotFigures[slot]);
}

// The figure's address is kept for StepFigure, so the figure must not move or be destroyed before
// DetachFigure. Its wanted animation is read here and has to be set beforehand.
void AttachFigure(CoordFrame* parent, std::int32_t bodyType, Figure& figure) {
    figure.bodyType = static_cast<std::uint8_t>(bodyType);
    figure.rootFrame = NewFrame(parent);
    figure.rootSlot = -1;
    if (figure.rootFrame != nullptr) {
        // The root passes -1 where a limb passes its model node: the slot is there to carry the
        // per-frame step.
        const std::int32_t slot = AddDrawSlot(figure.rootFrame, -1);
        if (slot >= 0) {
            g_DrawSlots[slot].update = StepFigure;
            g_slotFigures[slot] = &figure;
            figure.rootSlot = static_cast<std::int16_t>(slot);
        }
    }
    // Without a slot the figure may still hold a root frame, which gives it a position, but it is
    // not stepped and ShowFigureLimbs refuses it.
    if (figure.rootSlot < 0 && cerr) *cerr << "Figure : no frame or draw slot for a figure\n";
    figure.currentSequence = static_cast<std::uint8_t>(FirstSequenceOfWanted(figure));
    figure.frame = 0;
    figure.holdCount = 0;
    // This forgets the loaded mark without lowering any use count, so limb models must be unloaded
    // before a figure is attached again.
    figure.flags = 0;
    figure.oneShot = kNoOneShot;
}

// Costume models stay loaded and counted; giving them back is left to UnloadFigureLimbs.
void DetachFigure(Figure& figure) {
    // Limbs left shown would hang from a freed root.
    HideFigureLimbs(figure);
    if (figure.rootSlot >= 0) {
        g_slotFigures[figure.rootSlot] = nullptr;
        FreeDrawSlot(figure.rootSlot);
    }
    if (figure.rootFrame != nullptr) FreeFrame(figure.rootFrame);
    figure.rootSlot = -1;
    figure.rootFrame = nullptr;
}

// Builds a frame and a draw slot for each limb under the root, or none at all if the pools run
// out. The limb's model is chosen once, as its slot is made, so LoadFigureLimbs has to come first
// for the costume to appear.
void ShowFigureLimbs(Figure& figure) {
    if ((figure.flags & FigureFlag::kShown) || figure.rootSlot < 0) return;
    StartSequence(figure, FirstSequenceOfWanted(figure));
    const std::int32_t group = NewDrawGroup();
    if (group < 0) {
        if (cerr) *cerr << "Figure : no draw group for a figure's limbs\n";
        return;
    }
    figure.limbGroup = static_cast<std::int16_t>(group);
    // The root joins the group of its limbs, which is why HideFigureLimbs has to skip it when it
    // frees the members.
    AddToDrawGroup(group, figure.rootSlot);
    figure.flags |= FigureFlag::kShown;
    for (std::int32_t limb = 0; limb < ft::kLimbCount; ++limb) {
        CoordFrame* frame = NewFrame(figure.rootFrame);
        const std::int32_t slot =
            frame != nullptr ? AddDrawSlot(frame, LimbNode(figure, limb)) : -1;
        if (slot < 0) {
            // This frame is not in the group yet, so HideFigureLimbs would not find it. The limbs
            // already made are in the group and are freed by that call.
            if (frame != nullptr) FreeFrame(frame);
            if (cerr) *cerr << "Figure : no frame or draw slot for limb " << limb << "\n";
            HideFigureLimbs(figure);
            return;
        }
        g_DrawSlots[slot].sortBias = ft::kLimbSortBias[static_cast<std::size_t>(limb)];
        AddToDrawGroup(group, slot);
        figure.limbFrames[limb] = frame;
    }
    // The new frames get their pose at once instead of waiting for the next step of the figure.
    if (const std::optional<FigureSequence> s =
            FindFigureSequence(figure.bodyType, figure.currentSequence))
        PoseFigure(figure, *s, figure.frame);
}

// Also the clean-up for a half-built set of limbs, since it goes by the group's members and not by
// the limb count. With no group it only resets the fields.
void HideFigureLimbs(Figure& figure) {
    if (figure.limbGroup >= 0) {
        const DrawGroup& group = g_DrawGroups[figure.limbGroup];
        for (std::int32_t i = 0; i < group.count; ++i) {
            const std::int32_t slot = group.members[i];
            if (slot == figure.rootSlot) continue;
            // The frame is reached through its slot, so it has to go before the slot does.
            if (g_DrawSlots[slot].frame != nullptr) FreeFrame(g_DrawSlots[slot].frame);
            FreeDrawSlot(slot);
        }
        FreeDrawGroup(figure.limbGroup);
    }
    for (CoordFrame*& frame : figure.limbFrames)
        frame = nullptr;
    figure.limbGroup = -1;
    figure.flags &= static_cast<std::uint8_t>(~FigureFlag::kShown);
}

// The flag lets a figure count once for each of its choices, however often this is called. Slots
// that already exist are not changed.
void LoadFigureLimbs(Figure& figure) {
    if (figure.flags & FigureFlag::kLimbModelsLoaded) return;
    figure.flags |= FigureFlag::kLimbModelsLoaded;
    for (std::int32_t group = 0; group < ft::kCostumeGroupCount; ++group) {
        const std::int32_t choice = CostumeChoice(figure, group);
        if (choice < 0 || ChoiceRange(group, choice).count <= 0) continue;
        ChoiceModels& models =
            g_choices[static_cast<std::size_t>(group)][static_cast<std::size_t>(choice)];
        // The first figure takes the count from 0 to 1 and requests the models; a second takes it
        // from 1 to 2 and shares them.
        if (models.uses++ == 0) RequestChoice(group, choice, models);
    }
}

// The choices are worked out again from the costume row, so the row must be the one used at
// loading; with another row the counts of the wrong choices would drop.
void UnloadFigureLimbs(Figure& figure) {
    if ((figure.flags & FigureFlag::kLimbModelsLoaded) == 0) return;
    figure.flags &= static_cast<std::uint8_t>(~FigureFlag::kLimbModelsLoaded);
    for (std::int32_t group = 0; group < ft::kCostumeGroupCount; ++group) {
        const std::int32_t choice = CostumeChoice(figure, group);
        if (choice < 0 || ChoiceRange(group, choice).count <= 0) continue;
        ChoiceModels& models =
            g_choices[static_cast<std::size_t>(group)][static_cast<std::size_t>(choice)];
        // A count from 2 to 1 keeps the models for the other figure, and 1 to 0 releases them. The
        // count can already be 0 here when ReleaseCostumeModels ran while the figure was still
        // marked as loaded.
        if (models.uses <= 0 || --models.uses > 0) continue;
        // The later parts of a several-limb model go with its first.
        if (models.nodes[0] >= 0) ReleaseModel(models.nodes[0]);
        models.nodes.fill(-1);
    }
}

std::int32_t CostumeChoiceUses(std::int32_t group, std::int32_t choice) {
    if (group < 0 || group >= ft::kCostumeGroupCount || choice < 0 || choice >= ft::kMaxChoices)
        return 0;
    return g_choices[static_cast<std::size_t>(group)][static_cast<std::size_t>(choice)].uses;
}

// Drops the models whatever their counts. The figures keep their loaded flag, so each needs
// UnloadFigureLimbs before LoadFigureLimbs will request anything for it again.
void ReleaseCostumeModels() {
    for (auto& group : g_choices) {
        for (ChoiceModels& models : group)
            if (models.uses > 0 && models.nodes[0] >= 0) ReleaseModel(models.nodes[0]);
        group.fill(ChoiceModels());
    }
}

// Only records the wish: the sequence being played is not touched here.
void SetFigureAnimation(Figure& figure, std::int32_t animation) {
    figure.wantedAnimation = animation;
    // Animation 6 is played facing the point of the cell the character stands in.
    if (animation == FigureAnimation::kFaceCellPoint) FaceCellPoint(figure.characterIndex);
}

// Answers -1 while another sequence plays, so a caller can wait for a given frame of a given
// sequence with one comparison.
std::int32_t GetFigureSequenceFrame(const Figure& figure, std::int32_t sequence) {
    return figure.currentSequence == sequence ? figure.frame : -1;
}

std::int32_t HasNoOneShot(const Figure& figure) {
    return figure.oneShot == kNoOneShot ? 1 : 0;
}

// Judged by the first sequence of the wanted animation, not by the one playing now. A missing
// animation or sequence counts as unable to turn.
std::int32_t WantedAnimationCanTurn(const Figure& figure) {
    const std::optional<FigureGroupEntry> group =
        FindFigureGroup(figure.bodyType, figure.wantedAnimation);
    if (!group) return 0;
    const std::optional<FigureSequence> first =
        PeekFigureSequence(figure.bodyType, group->firstSequence);
    return first && (first->flags & SequenceFlag::kMayTurn) ? 1 : 0;
}

namespace {

constexpr std::int32_t kBodyLimb = 3;

// The point is given in the body limb's own frame, so it follows the pose. Limb frames exist only
// while the figure is shown; otherwise the place is reset and marked as nowhere, which is what the
// callers below pass on.
bool ProjectBodyPoint(const Figure& figure, LongVector point, ScreenPlace& out) {
    const CoordFrame* limb = figure.limbFrames[kBodyLimb];
    if (limb == nullptr) {
        out = ScreenPlace();
        out.code = kPlaceNowhere;
        return false;
    }
    ProjectFramePoint(limb, out, point);
    return true;
}

} // namespace

// The animation can carry the body away from the root, so the limb's offset, turned by the root's
// rotation, is added. An unturned root at x 1000, z 500 with the limb at 20, 0, -8 gives 1020,
// 492. The y answered is the frame's z, the second floor axis.
void GetFigureRootPosition(const Figure& figure, std::int32_t& x, std::int32_t& y) {
    x = y = 0;
    if (figure.rootFrame == nullptr) return;
    const TransformMatrix& root = figure.rootFrame->local;
    LongVector at;
    if (const CoordFrame* limb = figure.limbFrames[kBodyLimb])
        ApplyMatrix(root.rotation, limb->local.translation, at);
    x = root.translation.x + at.x;
    y = root.translation.z + at.z;
}

void GetFigurePickPoint(const Figure& figure, ScreenPlace& out) {
    ProjectBodyPoint(figure, {70, 0, 10}, out);
}

void GetFigureSpeechPoint(const Figure& figure, ScreenPlace& out) {
    ProjectBodyPoint(figure, {30, 0, 42}, out);
}

// An index past the characters means there is no walker to ask, and the answer is false. The
// headings must match exactly; a figure still turning does not count.
bool FigureFacesWantedHeading(const Figure& figure) {
    if (figure.characterIndex >= kCharacterCount) return false;
    const Walker& walker = g_CrewState.characters[figure.characterIndex].walker;
    return walker.heading == walker.wantedHeading;
}
