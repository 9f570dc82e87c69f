// Feeds arbitrary bytes to the thumbnailer's scan as a document stream,
// then draws a found preview into a thumbnail; walks the same stream for
// whether the document is whole; and gives the bytes to the BMP decoding
// directly.
#include "prevhandler/prevscan.h"
#include "prevhandler/prevthumb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrevMemory memory{data, size, 0};
    PrevStream stream = prev_stream_memory(&memory);
    PrevImage preview, thumbnail;
    if (prev_read_preview(&stream, &preview) == PREV_FOUND) prev_thumbnail(&preview, 48, &thumbnail);
    prev_document_whole(&stream);
    PrevImage direct;
    if (prev_decode_bmp(data, size, &direct)) prev_thumbnail(&direct, 20, &thumbnail);
    return 0;
}
