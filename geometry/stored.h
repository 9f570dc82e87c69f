// Reading and writing the kernel's stored forms on file descriptors or in
// memory. The readers of pools, layers and containers follow each other on
// one input, so each takes exactly its own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteWriter;
struct OutlineContainer;
struct PathLayer;
struct PointPool;

// Reads exactly n bytes; false at the end of the data or on an error.
bool geo_fd_read(int fd, void* out, size_t n);
// Writes all n bytes; false on an error.
bool geo_fd_write(int fd, const void* data, size_t n);
// Bytes left between the descriptor's position and the end of a regular
// file; -1 when the descriptor is not a regular file.
int64_t geo_fd_remaining(int fd);

// Where a stored form is read from: a descriptor (data null), or bytes in
// memory that the caller keeps alive. The readers take the same checks
// from either: a count is believed only as far as the bytes left hold it.
struct GeoInput {
    int fd = -1;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    // Reads exactly n bytes; false at the end of the data or on an error.
    bool read(void* out, size_t n);
    // Bytes left; -1 for a descriptor that is not a regular file.
    int64_t remaining() const;
};

// The readers and writers of the stored forms behind pool_read/pool_write,
// layr_read/layr_write and cnta_read/cnta_write: the same checks and the
// same bytes, from any input and appended to a buffer.
PointPool* pool_read_from(GeoInput& in);
PathLayer* layr_read_from(GeoInput& in);
OutlineContainer* cnta_read_from(GeoInput& in);
void pool_put(PointPool* pool, ByteWriter& w);
void layr_put(PathLayer* layer, ByteWriter& w);
void cnta_put(OutlineContainer* cnta, ByteWriter& w);
