// The answers the writers' prompts and dialogs get before a job, for the
// tests that run whole jobs in every writer language: the headless
// toolkit is told them before the job starts.
#pragma once

#include "platform/toolkit/headless.h"

inline void answer_writer_prompts(int language)
{
    switch (language) {
    case 22:  // the speed
    case 27:  // the feed
    case 36:
    case 29:  // the program number
    case 48:  // the feed
        xvt_headless_push_text("10");
        break;
    case 25:  // dialog 196: Start
    case 31:  // dialog 194: OK
    case 34:  // dialog 191: OK
    case 42:  // dialog 190: OK
    case 38:  // dialog 192: OK
    case 41:  // dialog 198: OK
    case 32:  // dialog 195: OK
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        break;
    default:
        break;
    }
}
