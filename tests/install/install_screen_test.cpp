// The installer's screen window over a display world: the twelve buttons built in screen order,
// the pointer and key input turned into highlight requests and clicks, the entry fields' keys,
// the arrow links of the screens table and the busy pointer of the copying screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_translator.h"
#include "core/message.h"
#include "graphics/display_fixture.h"
#include "graphics/pointer.h"
#include "install/install_screen.h"
#include "install/install_screens.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/render_list.h"

namespace {

using graphics_test::DisplayWorld;

class InstallScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_MenuProfile = &kInstallerMenuProfile;
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        ReleaseMenuItems();
        screen = new CInstallScreen;
        screen->InitSurfaceWindow(CRect(320, 240, 0, 0), nullptr, "Kalvenor Installer v1.4", 0);
        ASSERT_TRUE(screen->IsOpen());
        screen->Setup();
        BuildInstallScreens(*screen);
        world.Poll();
    }
    void TearDown() override {
        delete screen;
        ReleaseMenuItems();
        g_MenuProfile = &kFrontEndMenuProfile;
    }

    CInstItem* Item(std::int32_t id, std::uint8_t kind, std::uint8_t on) {
        CInstItem* item = screen->FindItem(id, kind, on);
        EXPECT_NE(item, nullptr) << id;
        return item;
    }
    CInstEditButton* Button(std::int32_t id, std::uint8_t on) {
        return static_cast<CInstEditButton*>(Item(id, kInstButton, on));
    }
    CInstEditField* Field(std::int32_t id) {
        return static_cast<CInstEditField*>(Item(id, kInstEditField, 5));
    }
    void Key(std::uint16_t type, std::uint32_t code) {
        CMessage m;
        m.type = type;
        m.param = code;
        g_pMasterInputQueue->Post(m);
        // The key, then what the screen posted for it.
        world.Poll();
        world.Poll();
    }
    void Press(std::uint32_t code) { Key(kMsgKeyDown, code); }
    // A left press and release on the item's region, as the input region hands them on.
    void ClickOn(CInstItemRegion& region) {
        region.Enter();
        region.ButtonDown(CPoint(1, 1), 0);
        region.Click(CPoint(1, 1), 0);
        world.Poll();
    }
    // The items of the current screen that have the highlight.
    std::vector<std::int32_t> Highlighted() {
        std::vector<std::int32_t> ids;
        for (const CInstItem* item : screen->Items())
            if (item->highlighted) ids.push_back(item->id);
        return ids;
    }

    DisplayWorld world;
    // After the world, so that the log lines land here.
    kalv::test::LibraryStreams streams;
    CInstallScreen* screen = nullptr;
};

TEST_F(InstallScreenTest, TheTwelveButtonsAreNumberedInBuildOrder) {
    const std::int32_t ids[] = {3, 4, 4, 3, 3, 3, 1, 2, 8, 9, 3, 4};
    const std::uint8_t screens[] = {0, 0, 1, 4, 2, 3, 5, 5, 5, 5, 5, 5};
    std::string expected;
    for (std::int32_t id : ids)
        expected += "CInstEditButton (pButton)" + std::to_string(id) + "\n";
    EXPECT_EQ(streams.debug.Text(), expected);
    int index = 0;
    for (const CInstItem* item : screen->Items()) {
        if (item->kind != kInstButton) continue;
        const auto* button = static_cast<const CInstEditButton*>(item);
        EXPECT_EQ(button->menuIndex, index);
        EXPECT_EQ(button->id, ids[index]);
        EXPECT_EQ(button->screen, screens[index]);
        ++index;
    }
    EXPECT_EQ(index, 12);
    EXPECT_EQ(GetBuiltMenuItemCount(), 12);
    EXPECT_EQ(g_MenuTables.current[11].x, 500) << "Back on the options screen";
    EXPECT_EQ(g_MenuTables.current[11].image, 101);
}

TEST_F(InstallScreenTest, HoveringHighlightsAndPressAndReleaseClick) {
    screen->ShowScreen(0);
    CInstEditButton* back = Button(4, 0);
    back->region.Enter();
    world.Poll();
    EXPECT_EQ(Highlighted(), std::vector<std::int32_t>{4});
    EXPECT_EQ(screen->RememberedItem(0), 4);
    EXPECT_EQ(g_MenuTables.highlighted, back->menuIndex) << "its picture shows highlighted";
    EXPECT_EQ(screen->TakeClickedItem(), -1) << "hovering does not click";

    back->region.ButtonDown(CPoint(1, 1), 1);
    back->region.Click(CPoint(1, 1), 1);
    world.Poll();
    EXPECT_EQ(screen->TakeClickedItem(), -1) << "the right button does nothing";

    back->region.ButtonDown(CPoint(1, 1), 0);
    world.Poll();
    EXPECT_EQ(screen->TakeClickedItem(), -1) << "not before the release";
    back->region.Click(CPoint(1, 1), 0);
    world.Poll();
    EXPECT_EQ(screen->TakeClickedItem(), 4);
    EXPECT_EQ(screen->TakeClickedItem(), -1) << "taken once";
    EXPECT_EQ(Button(3, 0)->shown, 0) << "the screen empties while the installer acts";
    EXPECT_EQ(back->shown, 1);
}

// Clicking into the destination field gives it the keys; its button keeps the highlight.
TEST_F(InstallScreenTest, TheDestinationFieldTakesLettersColonBackslashAndBackspace) {
    screen->ShowScreen(5);
    CInstEditField* field = Field(21);
    ClickOn(field->region);
    EXPECT_EQ(Highlighted(), std::vector<std::int32_t>{21});
    EXPECT_EQ(screen->RememberedItem(5), 2);
    EXPECT_EQ(g_MenuTables.highlighted, Button(2, 5)->menuIndex);
    EXPECT_EQ(screen->TakeClickedItem(), 21);

    Press(kKeyA + 3); // d
    Press(kKeyLeftShift);
    Press(kKeySemicolon);
    Press(kKeyBackslash);
    Press(kKeyBackslash); // refused right after a "\"
    Press(kKeyA + 23);    // x
    EXPECT_STREQ(field->text, "D:\\X");
    Press(kKeyBackspace);
    EXPECT_STREQ(field->text, "D:\\");
    Press(kKeyBackslash);
    EXPECT_STREQ(field->text, "D:\\") << "still right after a \"\\\"";
    Key(kMsgKeyUp, kKeyLeftShift);
    Press(kKeySemicolon);
    Press(kKeyFullStop);
    Press(kKeyA + 25);
    Press(kKeyDigit0); // no meaning to a field: taken, nothing appended
    EXPECT_STREQ(field->text, "D:\\.Z");
    EXPECT_STREQ(Field(20)->text, "") << "the other field hears nothing";
}

// A field takes 245 characters; the keys after them are taken and dropped, backspace still works.
TEST_F(InstallScreenTest, AFieldStopsAt245Characters) {
    screen->ShowScreen(5);
    CInstEditField* field = Field(20);
    ClickOn(field->region);
    for (int i = 0; i < 250; ++i)
        Press(kKeyA);
    EXPECT_EQ(std::string(field->text), std::string(kMaxFieldText, 'A'));
    Press(kKeyBackspace);
    Press(kKeyA + 1);
    EXPECT_EQ(std::string(field->text), std::string(kMaxFieldText - 1, 'A') + "B");
}

TEST_F(InstallScreenTest, EscapeClicksBackWhereThereIsOne) {
    screen->ShowScreen(5);
    Press(kKeyEscape);
    EXPECT_EQ(screen->TakeClickedItem(), 4);
    EXPECT_EQ(screen->RememberedItem(5), 4);
    EXPECT_EQ(Highlighted(), std::vector<std::int32_t>{4});

    screen->ShowScreen(2);
    const std::uint32_t unhandled = g_pMasterInputQueue->UnhandledCount();
    Press(kKeyEscape);
    EXPECT_EQ(screen->TakeClickedItem(), -1);
    EXPECT_EQ(screen->RememberedItem(2), 3);
    EXPECT_GT(g_pMasterInputQueue->UnhandledCount(), unhandled) << "the key passes on";
}

TEST_F(InstallScreenTest, ReturnClicksTheRememberedItemOnlyWhileItIsShown) {
    screen->ShowScreen(0);
    Press(kKeyEnter);
    EXPECT_EQ(screen->TakeClickedItem(), 3);
    Button(3, 0)->Hide();
    Press(kKeyEnter);
    EXPECT_EQ(screen->TakeClickedItem(), -1);
    // With no screen shown, nothing is read or posted.
    screen->ShowScreen(kNoInstScreen);
    Press(kKeyEnter);
    Press(kKeyDown);
    EXPECT_EQ(screen->TakeClickedItem(), -1);
}

// The arrow links of the options screen; reaching button 1 or 2 gives its field the keys.
TEST_F(InstallScreenTest, ArrowsFollowTheLinksOfTheOptionsScreen) {
    const struct {
        std::uint32_t key;
        std::int32_t remembered;
        std::vector<std::int32_t> highlighted;
    } steps[] = {
        {kKeyUp, 8, {8}},    {kKeyRight, 9, {9}}, {kKeyRight, 9, {9}}, // -1 stays
        {kKeyLeft, 8, {8}},  {kKeyUp, 2, {21}},   {kKeyUp, 1, {20}},
        {kKeyUp, 4, {4}},    {kKeyLeft, 3, {3}},  {kKeyDown, 1, {20}},
        {kKeyDown, 2, {21}}, {kKeyDown, 8, {8}},  {kKeyDown, 3, {3}},
    };
    screen->ShowScreen(5);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.remembered);
        Press(step.key);
        EXPECT_EQ(screen->RememberedItem(5), step.remembered);
        EXPECT_EQ(Highlighted(), step.highlighted);
    }
    EXPECT_EQ(screen->TakeClickedItem(), -1);
}

// A highlight request for a folder button or its field highlights both: the button's picture
// and the field's keys.
TEST_F(InstallScreenTest, FolderButtonsAndFieldsAreHighlightedAsPairs) {
    const struct {
        std::int32_t requested;
        std::int32_t remembered, field, menuButton;
    } rows[] = {{1, 1, 20, 1}, {2, 2, 21, 2}, {20, 1, 20, 1}, {21, 2, 21, 2}, {9, 9, -1, 9}};
    screen->ShowScreen(5);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        CMessage m;
        m.type = kMsgInstHighlight;
        m.param = static_cast<std::uint32_t>(row.requested);
        g_pMasterInputQueue->Post(m);
        world.Poll();
        EXPECT_EQ(screen->RememberedItem(5), row.remembered);
        EXPECT_EQ(Highlighted(),
                  std::vector<std::int32_t>{row.field < 0 ? row.requested : row.field});
        EXPECT_EQ(g_MenuTables.highlighted, Button(row.menuButton, 5)->menuIndex);
    }
}

// A link to an item that is hidden leaves the remembered item where it is.
TEST_F(InstallScreenTest, AHiddenLinkDoesNothing) {
    screen->ShowScreen(5);
    Button(8, 5)->Hide();
    Press(kKeyUp);
    EXPECT_EQ(screen->RememberedItem(5), 3);
}

TEST_F(InstallScreenTest, TheBusyPointerRunsOnTheCopyingScreen) {
    ASSERT_NE(g_pPointer, nullptr);
    EXPECT_EQ(g_pPointer->imageId, kInstPointerArrow) << "the builders end with it off";
    screen->SetPointerAnimation(true);
    for (int frame = 0; frame < 18; ++frame) {
        screen->DrawMovieFrame(CRect(320, 240, 0, 0));
        EXPECT_EQ(g_pPointer->imageId, kInstPointerBusy + static_cast<std::uint32_t>(frame % 16));
    }
    screen->SetPointerAnimation(false);
    EXPECT_EQ(g_pPointer->imageId, kInstPointerArrow);
    screen->DrawMovieFrame(CRect(320, 240, 0, 0));
    EXPECT_EQ(g_pPointer->imageId, kInstPointerArrow);
}

// The type button's picture change cannot start again while it turns.
TEST_F(InstallScreenTest, APictureChangeWaitsForTheTurnToEnd) {
    screen->ShowScreen(5);
    EXPECT_EQ(screen->StartButtonPictureChange(9, 0, 1, 41, 40, 4), 1);
    const std::int32_t slot = g_MenuTables.current[Button(9, 5)->menuIndex].slot;
    g_DrawSlots[slot].update(slot);
    EXPECT_EQ(screen->StartButtonPictureChange(9, 0, 1, 43, 42, 4), 0) << "it spins";
    for (int frame = 0; frame < 16; ++frame)
        g_DrawSlots[slot].update(slot);
    EXPECT_EQ(g_MenuTables.current[Button(9, 5)->menuIndex].image, 41);
    EXPECT_EQ(screen->StartButtonPictureChange(9, 0, 1, 43, 42, 4), 1);
    EXPECT_EQ(screen->StartButtonPictureChange(7, 0, 1, 43, 42, 4), 0) << "no such button";
}

} // namespace
