// Files for the core's storage load: the built-in assets generated at the screen size, or the
// files of an assets directory. A load hands out one buffer: a 512-byte header (the name and the
// length, for whoever looks at a dump) followed by the content. Buffers live until the kernel
// stops; the core never gives them back.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/kernel_interface.h"

constexpr uint8_t HOST_STORAGE_ROOT = 1;
constexpr uint64_t HOST_STORAGE_RECORDS = 2;

// Empty `directory`: the built-in wallpaper and cursor for a width x height screen.
void host_storage_start(const std::string& directory, uint16_t width, uint16_t height);
void host_storage_stop();

tessera::storage_record*
host_storage_records();  // HOST_STORAGE_RECORDS records, HOST_STORAGE_ROOT loads
tessera::storage_file host_storage_load(uint64_t root_id, const char* name, uint64_t name_length);
