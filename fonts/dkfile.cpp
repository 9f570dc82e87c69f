/*
 * Reads and writes containers that keep named runs of 16-bit words behind a fixed header with a
 * directory. For reading, dk_open loads the header into a DkFile; lookups then work on that copy,
 * and dk_read_entry goes back to the file for the data. For writing, a DkWriter holds the whole
 * container in memory: dk_create or dk_load fills it, entries are written or deleted, and dk_save
 * puts it on disk. Both sides share find_in_header, which compares packed name words and the
 * swapped type, and count_used, which ends the directory at the first start block of 0.
 */
#include "fonts/dkfile.h"

#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t k_esc = 27;
constexpr int k_slot_words = 5;

// Gives the digit 0 to 39 of a character: space 0, letters 1 to 26, $ 27, then the run from .
// through / to 9 as 28 to 39. This order has to match the alphabet in rad50_unpack, or packed
// names would unpack differently.
int rad50_value(uint8_t c)
{
    if (c == ' ') return 0;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c == '$') return 27;
    if (c >= '.' && c <= '9') return c - '.' + 28;
    // Lower-case letters fall into this range and count as spaces, so names have to come in
    // capitals to stay distinct.
    if (c >= '[' && c <= 127) return 0;
    return -1;
}

const uint8_t* slot_at(const uint8_t* header, int slot)
{
    return header + DK_DIR_OFFSET + slot * k_slot_words * 2;
}

uint16_t slot_word(const uint8_t* header, int slot, int word)
{
    return get_le16(slot_at(header, slot) + word * 2);
}

void set_word(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

void set_slot_word(uint8_t* header, int slot, int word, uint16_t v)
{
    set_word(header + DK_DIR_OFFSET + (slot * k_slot_words + word) * 2, v);
}

// Freed slots still count, because freeing changes word 0 and leaves the start block in word 3.
// Clearing a start block in the middle would hide every slot after it.
int count_used(const uint8_t* header)
{
    int n = 0;
    while (n < DK_SLOTS && slot_word(header, n, 3) != 0) ++n;
    return n;
}

bool is_live(const uint8_t* header, int slot)
{
    return slot_word(header, slot, 0) != DK_FREE_SLOT;
}

// Short names need padding with spaces: A and two spaces pack to 1600, but A and two zero bytes to
// 40, since a zero byte ends the packing.
void pack_name(const DkEntryName* name, uint16_t* words)
{
    char six[6];
    std::memcpy(six, name->name, 6);
    ik_rad50(1, six, words);
}

// The six-byte key of an entry: name words and type, each little-endian.
void make_key(uint16_t w0, uint16_t w1, uint16_t type, uint8_t* key)
{
    set_word(key, w0);
    set_word(key + 2, w1);
    set_word(key + 4, type);
}

// A block of 32 bytes holds 16 words, and a started block counts in full: 0 words need 0 blocks,
// 16 need 1 and 17 need 2.
int blocks_of(int length)
{
    return (length + 15) / 16;
}

// Needs no test for free slots: the largest packed word is 39 * 1600 + 39 * 40 + 39 = 63999, so no
// name can equal the free mark 0xFFFF.
int find_in_header(const uint8_t* header, const DkEntryName* name)
{
    uint16_t words[2];
    pack_name(name, words);
    int used = count_used(header);
    for (int s = 0; s < used; ++s)
        if (slot_word(header, s, 0) == words[0] && slot_word(header, s, 1) == words[1] &&
            slot_word(header, s, 2) == swap16(name->type))
            return s;
    return -1;
}

// Today as the format writes dates: "DD-MM-19YY".
void put_date(uint8_t* at)
{
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    char d[16];
    // tm_mon counts from 0 and tm_year from 1900. 5 March 1996 gives the digits 050396, which
    // become 05-03-1996 below.
    std::snprintf(d, sizeof d, "%02d%02d%02d", tmv.tm_mday % 100, (tmv.tm_mon + 1) % 100, tmv.tm_year % 100);
    char text[11];
    std::snprintf(text, sizeof text, "%c%c-%c%c-19%c%c", d[0], d[1], d[2], d[3], d[4], d[5]);
    // Copies ten characters without the closing zero, which would overwrite the byte after the
    // date field.
    std::memcpy(at, text, 10);
}

void put_text(std::vector<uint8_t>& b, size_t at, const char* text, size_t len)
{
    std::memcpy(b.data() + at, text, len);
}

int open_status(int err)
{
    switch (err) {
    case ENOENT:
        return DK_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
        return DK_ERR_ACCESS;
    case EEXIST:
        return DK_ERR_EXISTS;
    case EMFILE:
    case ENFILE:
        return DK_ERR_EMPTY;
    default:
        return DK_ERR_NOT_FOUND;
    }
}

}  // namespace

// Type 100 is 0x0064 and is stored as 0x6400. As words are written low byte first, the type lies
// in the file high byte first.
uint16_t swap16(uint16_t v)
{
    return uint16_t((v << 8) | (v >> 8));
}

// Treats the characters as digits to base 40, the first one highest: ABC gives 1 * 1600 + 2 * 40 +
// 3 = 1683.
uint16_t rad50_pack(const char* three)
{
    uint32_t w = 0;
    for (int i = 0; i < 3; ++i) {
        w *= 40;
        int v = rad50_value(uint8_t(three[i]));
        if (v < 0) break;
        w += uint32_t(v);
    }
    return uint16_t(w);
}

void rad50_unpack(uint16_t word, char* three)
{
    static const char alphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$./0123456789";
    unsigned w = word;
    // The remainder yields the last character first, so the loop fills from the back; 1683 gives
    // C, B, A.
    for (int i = 2; i >= 0; --i) {
        three[i] = alphabet[w % 40];
        w /= 40;
    }
}

void ik_rad50(int pack, char* six, uint16_t* words)
{
    if (pack) {
        words[0] = rad50_pack(six);
        words[1] = rad50_pack(six + 3);
    } else {
        rad50_unpack(words[0], six);
        rad50_unpack(words[1], six + 3);
    }
}

int dk_read_header(DkFile* dk)
{
    if (os_read_at(dk->file, dk->header, DK_HEADER_SIZE, 0) != size_t(DK_HEADER_SIZE)) return 1;
    if (dk->header[0] != k_esc) return 1;
    dk->slots = int16_t(count_used(dk->header));
    return 0;
}

// Overwrites the descriptor without closing it, so an open DkFile has to go through dk_close
// first. After a failure the descriptor is -1 again.
int dk_open(DkFile* dk, const char* path)
{
    dk->file = -1;
    dk->has_entries = 0;
    dk->slots = 0;
    if (!path || !*path) return DK_ERR_NOT_FOUND;
    int fd = ::open(os_path_to_native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return open_status(errno);
    struct stat st {};
    // Opening a directory read-only succeeds, so only this check turns directories and devices
    // away.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DK_ERR_NOT_FOUND;
    }
    dk->file = fd;
    dk->path = path;
    dk->file_size = st.st_size;
    if (dk_read_header(dk) != 0) {
        dk_close(dk);
        return DK_ERR_HEADER;
    }
    // Only a directory without used slots counts as empty; a container whose entries are all freed
    // still opens.
    if (dk->slots == 0) {
        dk_close(dk);
        return DK_ERR_EMPTY;
    }
    dk->has_entries = 1;
    return DK_OK;
}

void dk_close(DkFile* dk)
{
    if (dk->file >= 0) ::close(dk->file);
    dk->file = -1;
    dk->has_entries = 0;
}

// Returns the words as stored, so the type is still swapped. A slot number out of range gives all
// zeros, whose start block 0 reads as unused.
DkDirEntry dk_slot(const DkFile* dk, int slot)
{
    DkDirEntry e{};
    if (slot < 0 || slot >= DK_SLOTS) return e;
    for (int w = 0; w < k_slot_words; ++w) e.word[w] = slot_word(dk->header, slot, w);
    return e;
}

int dk_find_entry(const DkFile* dk, const DkEntryName* name)
{
    return find_in_header(dk->header, name);
}

// Walks the entries without keeping a position: each call scans all slots, and the name it fills
// in is the input for the next call. At the end it returns -1 and leaves the name unchanged.
int dk_next_entry(const DkFile* dk, DkEntryName* name)
{
    uint16_t words[2];
    pack_name(name, words);
    uint8_t from[6], best[6];
    make_key(words[0], words[1], name->type, from);
    std::memset(best, 0xFF, sizeof best);
    int found = -1;
    for (int s = 0; s < dk->slots; ++s) {
        if (!is_live(dk->header, s)) continue;
        uint8_t key[6];
        make_key(slot_word(dk->header, s, 0), slot_word(dk->header, s, 1), swap16(slot_word(dk->header, s, 2)), key);
        // The key bytes are compared low byte first, so the order is fixed but not alphabetical: a
        // word of 256 (00 01) sorts before a word of 1 (01 00). The strict comparison with the
        // starting key keeps the walk from returning the same entry again.
        if (std::memcmp(key, from, 6) > 0 && std::memcmp(key, best, 6) < 0) {
            std::memcpy(best, key, 6);
            found = s;
        }
    }
    if (found < 0) return -1;
    uint16_t fw[2] = {slot_word(dk->header, found, 0), slot_word(dk->header, found, 1)};
    ik_rad50(0, name->name, fw);
    name->name[6] = '\0';
    name->type = swap16(slot_word(dk->header, found, 2));
    return found;
}

int dk_read_entry(const DkFile* dk, const DkEntryName* name, int room, int16_t* buf, int* length)
{
    if (length) *length = 0;
    int s = find_in_header(dk->header, name);
    if (s < 0 || s >= dk->slots) return DK_READ_MISSING;
    int len = slot_word(dk->header, s, 4);
    if (length) *length = len;
    if (len > room) return DK_READ_TOO_LONG;
    long long at = (long long)slot_word(dk->header, s, 3) * DK_BLOCK_SIZE;
    size_t bytes = size_t(len) * 2;
    // Only the words themselves have to lie in the file, not the rest of the last block: start
    // block 89 with 20 words needs 2848 + 40 = 2888 bytes.
    if (at + (long long)bytes > dk->file_size) return DK_READ_FAILED;
    std::vector<uint8_t> raw(bytes);
    if (bytes && os_read_at(dk->file, raw.data(), bytes, at) != bytes) return DK_READ_FAILED;
    for (int i = 0; i < len; ++i) buf[i] = int16_t(get_le16(raw.data() + 2 * i));
    return 0;
}

int dk_record_io(const DkFile* dk, uint16_t number, const char* six, int part, int room, int16_t* rec)
{
    DkEntryName name{};
    std::memcpy(name.name, six, 6);
    name.type = uint16_t(part * 100);
    // Words 5 to 9 are filled before the read, so they are set even when the entry is missing.
    rec[5] = int16_t(number);
    for (int i = 0; i < 3; ++i) rec[6 + i] = int16_t(uint8_t(six[2 * i]) | (uint8_t(six[2 * i + 1]) << 8));
    rec[9] = int16_t(name.type);
    int length = 0;
    int r = dk_read_entry(dk, &name, room, rec + 10, &length);
    if (r == DK_READ_MISSING) return 1;
    if (r != 0) return 2;
    // The length is tested first because an empty entry leaves rec[10] unwritten.
    if (length < 1 || rec[10] < 0 || rec[10] > length) return 3;
    return 0;
}

void dk_split_name(char* name8, char* ext3, const char* file_name)
{
    std::memset(name8, ' ', 8);
    std::memset(ext3, ' ', 3);
    const char* slash = std::strrchr(file_name, '/');
    const char* p = slash ? slash + 1 : file_name;
    int i = 0;
    // Any byte below the digit 0 ends the name, including the dot, hyphen, space and closing zero,
    // so the loop cannot pass the end of the string.
    while (i < 8 && uint8_t(p[i]) >= '0') {
        name8[i] = p[i];
        ++i;
    }
    // A name longer than eight characters has no dot at this place and keeps a blank extension:
    // LONGNAME1.IK gives LONGNAME and three spaces.
    if (p[i] != '.') return;
    const char* e = p + i + 1;
    for (int k = 0; k < 3 && uint8_t(e[k]) >= '0'; ++k) ext3[k] = e[k];
}

// Reads the stored number without counting again; it is as current as the last dk_write_header.
int dk_header_count(const uint8_t* header)
{
    return get_le16(header + DK_OFF_COUNT);
}

// ---------------------------------------------------------------- writer

void dk_create(DkWriter* w, const char* path)
{
    w->path = path ? path : "";
    w->bytes.assign(DK_HEADER_SIZE, 0);
    std::vector<uint8_t>& b = w->bytes;
    std::memset(b.data(), ' ', 256);
    put_text(b, 0, "\x1b<\x1b[2J\x1b[H\r\n", 11);
    put_text(b, 11, "POMREL Piktogramm- und Schriftcontainer   ", 42);
    put_text(b, 53, "\r\nVersion vom      : ", 21);
    put_date(b.data() + 74);
    put_text(b, 126, "\r\nSchrift/Job-Name : ", 21);
    dk_split_name(reinterpret_cast<char*>(b.data() + 147), reinterpret_cast<char*>(b.data() + 155), w->path.c_str());
    put_text(b, 158, "\r\nLetzter Eintrag  : ", 21);
    put_text(b, 189, "\r\nAnzahl Eintraege : ", 21);
    put_text(b, 215, "\r\nTastatur-Typ     : ", 21);
    put_text(b, 236, "  01", 4);
    put_text(b, 240, "\r\n", 2);
    std::memset(b.data() + 242, 0x1A, 14);
    // Data begins right behind the header: 2848 / 32 = 89.
    set_word(b.data() + DK_OFF_NEXT_BLOCK, DK_FIRST_DATA_BLOCK);
    put_date(b.data() + DK_OFF_CREATED);
    for (int s = 0; s < DK_SLOTS; ++s) set_slot_word(b.data(), s, 0, DK_FREE_SLOT);
}

bool dk_load(DkWriter* w, const char* path)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    // The writer is changed only after this test, so a failed load leaves its former contents in
    // place.
    if (b.size() < size_t(DK_HEADER_SIZE) || b[0] != k_esc) return false;
    w->path = path;
    w->bytes = std::move(b);
    return true;
}

// The slot and start block for an entry of b blocks: reuse the best-fitting
// free slot, else a new slot, else the free slot of the smallest old
// length with its data appended. -1 when the directory is full.
static int choose_slot(DkWriter* w, int b, uint16_t* start)
{
    uint8_t* h = w->bytes.data();
    int used = count_used(h);
    int best = -1;
    for (int s = 0; s < used; ++s) {
        if (is_live(h, s)) continue;
        int old = blocks_of(slot_word(h, s, 4));
        // Compares in blocks, not words: a freed entry of 17 words has room for 32. The smallest
        // fit wins, and the first slot among equals.
        if (old >= b && (best < 0 || old < blocks_of(slot_word(h, best, 4)))) best = s;
    }
    if (best >= 0) {
        *start = slot_word(h, best, 3);
        return best;
    }
    *start = get_le16(h + DK_OFF_NEXT_BLOCK);
    if (used < DK_SLOTS) return used;
    // Reached only when all slots are used and no freed one is large enough. The slot is taken
    // over with a new start block, and its old blocks are no longer referenced.
    for (int s = 0; s < used; ++s)
        if (!is_live(h, s) && (best < 0 || slot_word(h, s, 4) < slot_word(h, best, 4))) best = s;
    return best;
}

int dk_write_entry(DkWriter* w, const DkEntryName* name, const int16_t* data, int length)
{
    if (length < 0 || length > 0xFFFF) return -1;
    int old = find_in_header(w->bytes.data(), name);
    // Freeing the old entry first lets choose_slot offer its slot and blocks again, so a rewrite
    // of the same size can stay in place even in a full directory.
    if (old >= 0) set_slot_word(w->bytes.data(), old, 0, DK_FREE_SLOT);
    int b = blocks_of(length);
    uint16_t start = 0;
    int slot = choose_slot(w, b, &start);
    if (slot < 0) return -1;
    // A start equal to the next free block means data at the end, so the counter moves past it: 20
    // words at block 89 set it to 91. Block numbers have to fit in 16 bits.
    if (start == get_le16(w->bytes.data() + DK_OFF_NEXT_BLOCK)) {
        if (start + b > 0xFFFF) return -1;
        set_word(w->bytes.data() + DK_OFF_NEXT_BLOCK, uint16_t(start + b));
    }
    size_t at = size_t(start) * DK_BLOCK_SIZE;
    size_t end = at + size_t(b) * DK_BLOCK_SIZE;
    if (w->bytes.size() < end) w->bytes.resize(end, 0);
    // Reused blocks still hold the former entry; clearing them leaves zeros behind a shorter one.
    std::fill(w->bytes.begin() + long(at), w->bytes.begin() + long(end), 0);
    for (int i = 0; i < length; ++i) set_word(w->bytes.data() + at + 2 * size_t(i), uint16_t(data[i]));
    uint16_t words[2];
    pack_name(name, words);
    // Fetched after the resize, which may move the buffer and leave earlier pointers dangling.
    uint8_t* h = w->bytes.data();
    set_slot_word(h, slot, 0, words[0]);
    set_slot_word(h, slot, 1, words[1]);
    set_slot_word(h, slot, 2, swap16(name->type));
    set_slot_word(h, slot, 3, start);
    set_slot_word(h, slot, 4, uint16_t(length));
    dk_write_header(w);
    return 0;
}

// Marks only word 0. Start block and length stay, because choose_slot needs them to reuse the
// space.
int dk_delete_entry(DkWriter* w, const DkEntryName* name)
{
    int s = find_in_header(w->bytes.data(), name);
    if (s < 0) return -1;
    set_slot_word(w->bytes.data(), s, 0, DK_FREE_SLOT);
    dk_write_header(w);
    return 0;
}

void dk_write_header(DkWriter* w)
{
    uint8_t* h = w->bytes.data();
    put_date(h + DK_OFF_TEXT_LAST);
    put_date(h + DK_OFF_WRITTEN);
    int used = count_used(h), type0 = 0;
    // Type 0 reads the same with its bytes swapped, so the stored word is compared directly.
    for (int s = 0; s < used; ++s)
        if (is_live(h, s) && slot_word(h, s, 2) == 0) ++type0;
    char text[16];
    std::snprintf(text, sizeof text, "%5d", type0);
    std::memcpy(h + DK_OFF_TEXT_COUNT, text, 5);
    set_word(h + DK_OFF_COUNT, uint16_t(type0));
}

bool dk_save(DkWriter* w)
{
    uint8_t* h = w->bytes.data();
    int used = count_used(h);
    bool live = false;
    for (int s = 0; s < used; ++s) live = live || is_live(h, s);
    // A container saved right after dk_create therefore removes a file already at its path. A file
    // that was not there also counts as success.
    if (!live) return os_remove(w->path.c_str()) == 0 || !os_file_exists(w->path.c_str());
    // The header on disk carries the count of writes in progress.
    uint16_t writes = get_le16(h + DK_OFF_WRITES);
    set_word(h + DK_OFF_WRITES, uint16_t(writes + 1));
    bool ok = os_replace_file(w->path.c_str(), w->bytes.data(), w->bytes.size());
    // Memory goes back to the old count, so saving twice writes the same number rather than a
    // growing one.
    set_word(h + DK_OFF_WRITES, writes);
    return ok;
}
