// Reading and writing the kernel's stored forms on file descriptors. The
// readers of pools, layers and containers follow each other on one
// descriptor, so each takes exactly its own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads exactly n bytes; false at the end of the data or on an error.
bool geo_fd_read(int fd, void* out, size_t n);
// Writes all n bytes; false on an error.
bool geo_fd_write(int fd, const void* data, size_t n);
// Bytes left between the descriptor's position and the end of a regular
// file; -1 when the descriptor is not a regular file.
int64_t geo_fd_remaining(int fd);
