// Round corners.
#pragma once

// Module start (creates its state and reads its settings) and end (writes them back); 0.
int round_load_settings();
int round_save_settings();
