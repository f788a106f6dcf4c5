// The storage records and the load function. Start reading at host_storage_load.
#include "hosted/storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "tools/assets/assets.h"

namespace {

// The header before a file's content holds its name here and its length at this offset.
constexpr uint64_t STORAGE_HEADER_NAME_BYTES = 256;

std::mutex storage_mutex;
storage_record records[HOST_STORAGE_RECORDS];
std::string directory;                                 // empty: built-in files
std::map<std::string, std::vector<uint8_t>> built_in;  // content only
std::deque<std::vector<uint8_t>> loaded;               // every buffer handed out, alive until stop

std::string origin(const std::string& name) {
  return (directory.empty() ? std::string("(built-in)") : directory) + "/" + name;
}

bool read_content(const std::string& name, std::vector<uint8_t>& content) {
  if (directory.empty()) {
    auto found = built_in.find(name);
    if (found == built_in.end()) return false;
    content = found->second;
    return true;
  }
  std::string path = directory + "/" + name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// The header holds the name, zero-padded, then the content length as a 64-bit little-endian
// value.
std::vector<uint8_t> with_header(const std::string& name, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> buffer(STORAGE_HEADER_BYTES, 0);
  std::memcpy(buffer.data(), name.data(),
              std::min<uint64_t>(name.size(), STORAGE_HEADER_NAME_BYTES - 1));
  uint64_t length = content.size();
  std::memcpy(buffer.data() + STORAGE_HEADER_NAME_BYTES, &length, sizeof length);
  buffer.insert(buffer.end(), content.begin(), content.end());
  return buffer;
}

}  // namespace

void host_storage_start(const std::string& assets_directory, uint16_t width, uint16_t height) {
  std::lock_guard<std::mutex> lock(storage_mutex);
  directory = assets_directory;
  loaded.clear();
  built_in.clear();
  if (directory.empty()) {
    built_in["wallpaper.tga"] = assets_wallpaper_tga(width, height);
    built_in["cursor.tga"] = assets_cursor_tga();
  }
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
  std::vector<uint8_t> content;
  if (root_id != HOST_STORAGE_ROOT || !read_content(file_name, content)) {
    std::fprintf(stderr, "tessera: missing asset %s\n", origin(file_name).c_str());
    return {0, 0, 0};
  }
  loaded.push_back(with_header(file_name, content));
  return {reinterpret_cast<uint64_t>(loaded.back().data()), 0, content.size()};
}
