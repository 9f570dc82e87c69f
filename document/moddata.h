// Module data blocks: private data that plug-in and built-in modules attach
// to a document object. The object model keeps, copies, frees and stores the
// blocks without reading them.
//
// Stored form (undo file, clipboard exchange file), little-endian: per used
// slot a 16-byte head {owner, value, size, reserved} and `size` data bytes;
// the sequence ends with a head whose owner is 0 (16 zero bytes).
#pragma once

#include <cstdint>

struct ModuleDataItem {
    int32_t owner;  // id of the owning module; 0 marks a free slot
    int32_t value;  // kept for the owner, never read here
    int32_t size;   // bytes in data (0 while none is allocated)
    uint8_t* data;  // `size` bytes owned by the item, or null
};

struct ModuleDataList {
    ModuleDataItem* items;
    int32_t count;     // slots in use or freed (slots are only emptied)
    int32_t capacity;  // allocated slots; grows by 2
};

constexpr int MODULE_DATA_HEAD_SIZE = 16;

// Takes the first free slot or appends one (creating the list on first
// use); the slot is cleared and gets `owner`. Returns its index, or -1 when
// memory is short.
int module_data_add(ModuleDataList** list_ref, int32_t owner);
// Frees the slot's data and clears the slot. Returns 0 (-1 for a bad index).
int module_data_remove(ModuleDataList* list, int index);
// Index of the first slot of `owner`, -1 when none or for a null list.
int module_data_find(const ModuleDataList* list, int32_t owner);
// Gives the item a zero-filled block of `size` bytes. Returns 0, or -1 when
// the memory cannot be had (the item keeps what it had).
int module_data_alloc(ModuleDataItem* item, int32_t size);
// Frees the item's data and sets its size to 0. Returns 0.
int module_data_free_block(ModuleDataItem* item);
// Frees every slot and the list, clearing *list_ref. Returns 0.
int module_data_free_all(ModuleDataList** list_ref);
// A new dense list with a copy of every used slot; null for a null list,
// an empty list or when memory is short.
ModuleDataList* module_data_copy(const ModuleDataList* list);
// Writes the stored form at the descriptor's position; a null list writes
// the end mark alone. Returns 0, or -1 when the write failed.
int module_data_write(int fd, const ModuleDataList* list);
// Reads items up to the end mark. A short read, or a head whose size is
// negative or larger than what the file still holds, ends the reading with
// the items read so far. Returns the new list, or null when none was read.
ModuleDataList* module_data_read(int fd);
