// The autorun's dialog templates: the DirectX question (dialog 113).
#include "autorun/autorun_window.h"
#include "plat/dialog.h"

// Must run before the DirectX question is first opened, since the dialog is created from the
// template registered under kDirectXDialog.
void RegisterAutorunDialogs() {
    plat::DialogTemplate question;
    question.caption = "DirectX";
    question.width = 316;
    question.height = 60;
    question.pointSize = 9;
    question.centred = true;
    using Kind = plat::DialogControlKind;
    // The two buttons are centred as a pair: they span 101 to 165 + 50 = 215, whose middle, 158,
    // is half of the width 316.
    question.controls = {
        {Kind::Text, 1010, "Do you want to install DirectX first?", 7, 7, 302, 9},
        {Kind::Text, 1011,
         "DirectX will enhance the performance of the Audio and Video aspects of Kalvenor.", 7, 19,
         302, 9},
        {Kind::DefaultPushButton, 1, "&Yes", 101, 38, 50, 14},
        {Kind::PushButton, 2, "&No", 165, 38, 50, 14},
    };
    for (plat::DialogControl& control : question.controls)
        control.tabStop = control.kind != Kind::Text;
    plat::RegisterDialogResource(autorun::kDirectXDialog, question);
}
