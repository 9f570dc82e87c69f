// The plug-in host's dialog requests served by the window floor (the value,
// port and registration-mark dialogs); docwin_list_init hands them to
// the host (dialog_host_init), dialog_host_exit takes them back.
#pragma once

#include <cstdint>

int32_t dialog_host_request(int32_t request, void* p, void* q);
int dialog_host_init();
int dialog_host_exit();
