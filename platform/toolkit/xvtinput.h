// What the display has handed the program, for its state report (see
// ui/probe.h): kept apart from xvt.h, which nearly every file includes.
#pragma once

#include <string>

// How many key presses, pointer button presses and wheel turns reached
// the program since the report was installed, how many pointer moves (the
// display merges moves that follow each other before the program reads
// them), and the title of its window that holds the keyboard focus
// (focused is false when none does).
struct XvtInputView {
    unsigned long events = 0;
    unsigned long moves = 0;
    bool focused = false;
    std::string focus;
};
// false when the backend cannot tell or the report is off.
bool xvt_app_get_input_view(XvtInputView* view);
