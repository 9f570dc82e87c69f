// The settings dialogs of the main window.
#pragma once

#include <cstdint>

struct DocContext;

// The general settings dialog ("E&instellungen..."): 1 when confirmed.
int16_t setup_general_dialog(DocContext* doc);
