// The storage records and the load function. Start reading at host_storage_load.
#include "hosted/storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "assets/files.h"
#include "draw/tga.h"
#include "hosted/files.h"
#include "hosted/quote.h"

using namespace tessera;

namespace {

// The header before a file's content holds its name here and its length at this offset.
constexpr uint64_t STORAGE_HEADER_NAME_BYTES = 256;

std::mutex storage_mutex;
storage_record records[HOST_STORAGE_RECORDS];
std::string directory;                       // empty: built-in files
uint16_t wallpaper_width, wallpaper_height;  // the built-in wallpaper's size: the screen's
std::map<std::string, std::vector<uint8_t>> built_in;  // content only, once made
std::deque<std::vector<uint8_t>> loaded;               // every buffer handed out, alive until stop

std::string origin(const std::string& name) {
  return (directory.empty() ? std::string("(built-in)") : directory) + "/" + name;
}

// A built-in file, made the first time it is asked for (a run that loads none, such as the
// preview or most tests, makes none); null for a name there is none of.
const std::vector<uint8_t>* built_in_file(const std::string& name) {
  auto found = built_in.find(name);
  if (found != built_in.end()) return &found->second;
  if (name == "wallpaper.tga") {
    return &(built_in[name] = assets_wallpaper_tga(wallpaper_width, wallpaper_height));
  }
  if (name == "cursor.tga") return &(built_in[name] = assets_cursor_tga());
  return nullptr;
}

// What each of tga_check's faults means, after the file's name.
constexpr const char* TGA_FAULT_TEXTS[TGA_FAULT_COUNT] = {
    "",
    "cannot be decoded: it is shorter than a TGA header (18 bytes)",
    "cannot be decoded: its TGA header gives a width or height of 0",
    "cannot be decoded: its TGA image type is not 1, 2, 9 or 10",
    ("cannot be decoded: its TGA colour map is not one the image type allows (none for types 2 "
     "and 10; from index 0, at most 255 entries for types 1 and 9)"),
    "cannot be decoded: its TGA pixels or colour-map entries are not of 24 or 32 bits",
};

// Why a TGA file that was read is of no use, or empty: the core would not decode it, or (the
// wallpaper) it is not of the screen's size, which is all the core shows.
std::string tga_unusable(const std::string& name, const std::vector<uint8_t>& buffer) {
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tga") != 0) return "";
  const uint8_t* content = buffer.data() + STORAGE_HEADER_BYTES;
  uint64_t length = buffer.size() - STORAGE_HEADER_BYTES;
  if (uint8_t fault = tga_check(content, length)) return TGA_FAULT_TEXTS[fault];
  tga_info_result size = tga_info(content, length);
  if (name != "wallpaper.tga" || (size.width == wallpaper_width && size.height == wallpaper_height))
    return "";
  return "is " + std::to_string(size.width) + "x" + std::to_string(size.height) +
         ", not the screen's " + std::to_string(wallpaper_width) + "x" +
         std::to_string(wallpaper_height);
}

// Appends the file's content to `buffer`; on failure says on stderr which file and why.
bool read_content(const std::string& name, std::vector<uint8_t>& buffer) {
  std::string path = origin(name);
  std::string reason;
  if (directory.empty()) {
    const std::vector<uint8_t>* content = built_in_file(name);
    if (content) buffer.insert(buffer.end(), content->begin(), content->end());
    reason = content ? "" : "is missing";
  } else if (host_file_missing(path)) {
    reason = "is missing";
  } else {
    host_file_read(path, HOST_ASSET_BYTES_MAX, buffer, reason);
  }
  if (reason.empty()) reason = tga_unusable(name, buffer);
  if (reason.empty()) return true;
  std::fprintf(stderr, "tessera: asset %s %s; the run goes on without it\n",
               host_quote(path, HOST_QUOTE_PATH_BYTES).c_str(), reason.c_str());
  return false;
}

// The header holds the name, zero-padded, then the content length as a 64-bit little-endian
// value. The content follows it in the same buffer.
std::vector<uint8_t> header_for(const std::string& name) {
  std::vector<uint8_t> buffer(STORAGE_HEADER_BYTES, 0);
  std::memcpy(buffer.data(), name.data(),
              std::min<uint64_t>(name.size(), STORAGE_HEADER_NAME_BYTES - 1));
  return buffer;
}

}  // namespace

void host_storage_start(const std::string& assets_directory, uint16_t width, uint16_t height) {
  std::lock_guard<std::mutex> lock(storage_mutex);
  directory = assets_directory;
  loaded.clear();
  built_in.clear();
  wallpaper_width = width;
  wallpaper_height = height;
  std::memset(records, 0, sizeof records);
  records[HOST_STORAGE_ROOT].load = host_storage_load;
}

void host_storage_stop() {
  std::lock_guard<std::mutex> lock(storage_mutex);
  loaded.clear();
  built_in.clear();
}

storage_record* host_storage_records() {
  return records;
}

storage_file host_storage_load(uint64_t root_id, const char* name, uint64_t name_length) {
  std::lock_guard<std::mutex> lock(storage_mutex);
  std::string file_name(name, name_length);
  std::vector<uint8_t> buffer = header_for(file_name);
  if (root_id != HOST_STORAGE_ROOT || !read_content(file_name, buffer)) return {0, 0, 0};
  uint64_t length = buffer.size() - STORAGE_HEADER_BYTES;
  std::memcpy(buffer.data() + STORAGE_HEADER_NAME_BYTES, &length, sizeof length);
  loaded.push_back(std::move(buffer));
  return {reinterpret_cast<uint64_t>(loaded.back().data()), 0, length};
}
