// User events that the toolkit's backends send to the task window, and the
// records they carry. The record lives only while the event is handled.
#pragma once

#include <string>
#include <vector>

// Files dropped on the task window; the event's pointer is an XvtDropFiles.
constexpr long UEV_DROPPED_FILES = 1111;
// A later start's arguments; the event's pointer is an InstanceArgs
// (platform/os/instance.h).
constexpr long UEV_INSTANCE_ARGS = 1112;

struct XvtDropFiles {
    std::vector<std::string> paths;  // program text, full paths
};
