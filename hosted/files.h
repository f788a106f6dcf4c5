// Files the program reads from the host's file system: scripts, interface texts, the wallpaper
// and cursor, the browser page. Each must be a regular file within a size limit, so that a
// folder, a device such as /dev/zero, a named pipe or a huge file is refused with a reason
// instead of being read forever or whole. The files it writes (screenshots, previews) must be
// regular files too, or new ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A script or an interface text: far more than any one needs.
constexpr uint64_t HOST_TEXT_FILE_BYTES_MAX = uint64_t(1) << 20;
// wallpaper.tga or cursor.tga: a 4096 x 4096 image of 32-bit pixels, run-length encoded at its
// worst (a packet byte for every pixel: 80 MiB), with room for the header and colour map.
constexpr uint64_t HOST_ASSET_BYTES_MAX = uint64_t(96) << 20;
// A file of the browser page: the noVNC library's largest is a few hundred KiB.
constexpr uint64_t HOST_WEB_FILE_BYTES_MAX = uint64_t(8) << 20;

// Appends the bytes of the file at `path` to `content`. On failure `content` is as it was and
// `reason` says why, as words that follow the file's name ("is not a regular file", "is larger
// than 1048576 bytes", "cannot be read: No such file or directory").
bool host_file_read(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& content,
                    std::string& reason);

// Opens `path` for writing without waiting: an existing regular file (emptied) or a new one.
// Anything else (a named pipe, a device, a folder) is refused: -1, with `reason` saying why
// ("not a regular file", "Permission denied").
int host_file_create(const std::string& path, std::string& reason);

// True when there is nothing at `path` at all (a missing file rather than a bad one).
bool host_file_missing(const std::string& path);
