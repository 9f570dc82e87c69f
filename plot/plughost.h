// The plug-in host's requests served by the plot floor: a module's own
// TCP/IP output channels (0x620-0x623). plot_serve_document hands them to the host
// (plot_host_init), plot_host_exit takes them back and closes what a module
// left open.
#pragma once

#include <cstdint>

int32_t plot_host_request(int32_t request, void* p, void* q);
int plot_host_init();
int plot_host_exit();
