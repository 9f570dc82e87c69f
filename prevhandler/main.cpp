// morvek7-thumbnailer -s SIZE INPUT OUTPUT: the file manager's thumbnail of
// a sign document (freedesktop thumbnailer, see data/morvek7.thumbnailer).
//
// It reads INPUT and nothing else of the document than its preview and
// the records' tags and lengths (to know the document is whole), and
// writes OUTPUT, a SIZE x SIZE PNG: white, with the stored preview fitted
// in; a document without a preview gives the white square. It opens no
// other file, starts nothing and makes no network call, so that file
// managers can run it in their sandbox. Paths are taken as the system
// hands them over (no conversion of their characters).
//
// OUTPUT is created afresh: a symbolic link standing there is refused, an
// earlier thumbnail (a plain file of ours) is replaced.
//
// Exit status: 0 written; 1 when INPUT cannot be read, is no document or
// is not there whole (cut short or damaged), or OUTPUT cannot be written (a message on standard error; OUTPUT is not
// left behind half written); 2 for a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "prevhandler/prevscan.h"
#include "prevhandler/prevthumb.h"

namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr char NAME[] = "morvek7-thumbnailer";

int usage()
{
    std::fprintf(stderr, "usage: %s -s SIZE INPUT OUTPUT.png  (SIZE 1 to %d pixels)\n", NAME, PREV_MAX_THUMBNAIL);
    return EXIT_USAGE;
}

bool parse_size(const char* text, int32_t* size)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || *end || v < 1 || v > PREV_MAX_THUMBNAIL) return false;
    *size = int32_t(v);
    return true;
}

// The preview of the document (none when it has none): false, after a
// message, when the file cannot be read or is no document of the program.
bool read_preview(const char* path, PrevImage* preview, bool* found)
{
    // Non-blocking open: a named pipe given as INPUT must not hang the
    // file manager; it is refused as no regular file below.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s cannot be opened: %s\n", NAME, path, std::strerror(errno));
        return false;
    }
    PrevFile file{};
    PrevStream stream{};
    if (!prev_stream_file(&file, fd, &stream)) {
        std::fprintf(stderr, "%s: %s is no regular file\n", NAME, path);
        close(fd);
        return false;
    }
    const PrevResult r = prev_read_preview(&stream, preview);
    // A document the program does not read whole gets no picture: the
    // file manager shows its own icon for it.
    const bool whole = r != PREV_NOT_DOCUMENT && prev_document_whole(&stream);
    close(fd);
    if (r == PREV_NOT_DOCUMENT) {
        std::fprintf(stderr, "%s: %s is no Morvek document\n", NAME, path);
        return false;
    }
    if (!whole) {
        std::fprintf(stderr, "%s: %s is cut short or damaged\n", NAME, path);
        return false;
    }
    *found = r == PREV_FOUND;
    return true;
}

// Opens OUTPUT as a new file. A symbolic link there is refused, never
// written through; a plain file of ours (an earlier thumbnail) is removed
// first; anything else (a device, a pipe, a directory, another user's
// file) is left as it is and refused. The file is then created afresh,
// failing when anything took its place meanwhile. -1 after a message.
int open_output(const char* path)
{
    struct stat st {};
    if (lstat(path, &st) == 0) {
        const char* why = S_ISLNK(st.st_mode)      ? "is a symbolic link"
                          : !S_ISREG(st.st_mode)   ? "is no regular file to write"
                          : st.st_uid != geteuid() ? "belongs to another user"
                          : unlink(path) != 0      ? "cannot be replaced"
                                                   : nullptr;
        if (why) {
            std::fprintf(stderr, "%s: %s %s\n", NAME, path, why);
            return -1;
        }
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) std::fprintf(stderr, "%s: %s cannot be written: %s\n", NAME, path, std::strerror(errno));
    return fd;
}

// Writes the bytes as a new file; when a write fails the file is removed
// again.
bool write_output(const char* path, const std::vector<uint8_t>& bytes)
{
    const int fd = open_output(path);
    if (fd < 0) return false;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (close(fd) != 0 && !error) error = errno;
    if (error) {
        std::fprintf(stderr, "%s: %s cannot be written: %s\n", NAME, path, std::strerror(error));
        unlink(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t size = 0;
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0 || !parse_size(argv[2], &size)) return usage();
    const char* input = argv[3];
    const char* output = argv[4];

    PrevImage preview;
    bool found = false;
    if (!read_preview(input, &preview, &found)) return EXIT_FAILED;
    PrevImage thumbnail;
    std::vector<uint8_t> png;
    if (!prev_thumbnail(found ? &preview : nullptr, size, &thumbnail) || !prev_png_encode(thumbnail, &png)) {
        std::fprintf(stderr, "%s: no memory for the thumbnail of %s\n", NAME, input);
        return EXIT_FAILED;
    }
    return write_output(output, png) ? EXIT_WRITTEN : EXIT_FAILED;
}
