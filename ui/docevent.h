// The event handler of every document window.
#pragma once

#include "platform/toolkit/xvt.h"

// Receives every event of a document window; 0.
long app_doc_event_handler(WINDOW win, EVENT* ep);
