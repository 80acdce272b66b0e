// The installer's screens table.
#include "install/install_screens.h"

#include "install/install_screen.h"

namespace {

// Holds the content of the six screens as tables and feeds it to the window's builders.
// BuildInstallScreen names the screen with BeginScreen first, because the add calls and
// SetDefaultItem take no screen number and act on the one named last. Small helpers unpack the
// rows, and BuildInstallScreens repeats the work in kInstallScreenOrder. Ids need to be unique
// only within a screen: 3 and 4 come back on several.
struct ButtonRow {
    std::int32_t id, picture, highlighted, up, down, left, right, x, y, z, hideOthers;
};
struct FieldRow {
    std::int32_t id, width, height, x, y, up, down, left, right;
};
struct TextRow {
    std::int32_t id, x, y;
    const char* text;
};

void Buttons(CInstallScreen& w, std::initializer_list<ButtonRow> rows) {
    for (const ButtonRow& b : rows)
        w.AddButton(b.id, b.picture, b.highlighted, b.up, b.down, b.left, b.right, b.x, b.y, b.z,
                    b.hideOthers);
}

void Texts(CInstallScreen& w, std::initializer_list<TextRow> rows) {
    for (const TextRow& t : rows)
        w.AddText(t.id, CPoint(static_cast<std::int16_t>(t.x), static_cast<std::int16_t>(t.y)),
                  t.text);
}

// A row gives the size before the place: {20, 400, 20, 95, 15, ...} is item 20, 400 wide and 20
// high at x 95, y 15. The text starts empty.
void Fields(CInstallScreen& w, std::initializer_list<FieldRow> rows) {
    for (const FieldRow& f : rows)
        w.AddEditField(f.id,
                       CRect(static_cast<std::int16_t>(f.width),
                             static_cast<std::int16_t>(f.height), static_cast<std::int16_t>(f.x),
                             static_cast<std::int16_t>(f.y)),
                       "", f.up, f.down, f.left, f.right);
}

constexpr std::int32_t kOk = 3;

} // namespace

void BuildInstallScreen(CInstallScreen& w, std::uint8_t screen) {
    w.BeginScreen(screen);
    switch (screen) {
    case 0: // main: OK (install) and Back (leave)
        Buttons(w, {{3, 27, 26, 4, 4, -1, -1, -200, 200, 0, 1},
                    {4, 31, 30, 3, 3, -1, -1, -200, -200, 0, 1}});
        w.SetDefaultItem(kOk);
        break;
    case 1: // copying, with progress
        Buttons(w, {{4, 101, 100, -1, -1, -1, -1, 1600, -1200, -200, 1}});
        Texts(w,
              {{34, 100, 10, "Starting Copy."}, {35, 1, 30, ""}, {36, 1, 50, ""}, {39, 1, 70, ""}});
        // This screen has no item 3, so its one button, 4, is the default.
        w.SetDefaultItem(4);
        break;
    case 4: // error with four message lines
        // The ids must stay consecutive from 30: CInstaller::ReportInstallError writes its line i
        // to item 30 + i, replacing these texts.
        Texts(w, {{30, 30, 10, "ERROR STRING ONE"},
                  {31, 30, 30, "ERROR STRING TWO"},
                  {32, 30, 50, "ERROR STRING THREE"},
                  {33, 30, 70, "ERROR STRING FOUR"}});
        Buttons(w, {{3, 45, 44, -1, -1, -1, -1, -1200, -900, 0, 1}});
        w.SetDefaultItem(kOk);
        break;
    case 2: // copy completed
        Buttons(w, {{3, 45, 44, -1, -1, -1, -1, 1550, 750, -200, 1}});
        Texts(w, {{37, 100, 10, "Copying Completed."}, {44, 1, 30, ""}, {45, 1, 45, ""}});
        w.SetDefaultItem(kOk);
        break;
    case 3: // copy cancelled
        Buttons(w, {{3, 45, 44, -1, -1, -1, -1, 2950, -950, -500, 1}});
        Texts(w, {{38, 100, 10, "Copying Canceled."}});
        w.SetDefaultItem(kOk);
        break;
    case 5: // options: source, destination, install type, OK, Back
        // The up and down links close a ring: 1, 2, 8, 3 and back to 1 going down, while up from 1
        // leads to 4. Items 8 and 9 share a row and link left and right, as do 3 and 4.
        Buttons(w, {{1, 33, 32, 4, 2, -1, -1, -325, 1750, 0, 0},
                    {2, 35, 34, 1, 8, -1, -1, -325, 1500, 0, 0},
                    {8, 37, 36, 2, 3, -1, 9, -325, 1250, 0, 0},
                    {9, 39, 38, 2, 3, 8, -1, 100, 1250, 0, 0},
                    {3, 45, 44, 8, 1, -1, 4, 0, 850, 0, 1},
                    {4, 101, 100, 8, 1, 3, -1, 500, 850, 0, 1}});
        Fields(w, {{20, 400, 20, 95, 15, -1, 5, -1, -1}, {21, 400, 20, 95, 75, -1, 4, -1, -1}});
        w.SetDefaultItem(kOk);
        break;
    default:
        // An unknown number adds no items and leaves the pointer animation as it was.
        return;
    }
    w.SetPointerAnimation(screen == 1);
}

void BuildInstallScreens(CInstallScreen& w) {
    for (std::uint8_t screen : kInstallScreenOrder)
        BuildInstallScreen(w, screen);
}
