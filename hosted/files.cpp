// Reading a file within its limit: see files.h. Start at host_file_read.
#include "hosted/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string too_large(uint64_t max_bytes) {
  return "is larger than " + std::to_string(max_bytes) + " bytes";
}

// Opened without waiting (a named pipe without a writer would block the open) and checked on
// the descriptor itself, so nothing can swap the file between the check and the read.
int open_regular(const std::string& path, uint64_t max_bytes, uint64_t* size, std::string& reason) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "is not a regular file";
  } else if (uint64_t(info.st_size) > max_bytes) {
    reason = too_large(max_bytes);
  } else {
    *size = uint64_t(info.st_size);
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

bool host_file_read(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& content,
                    std::string& reason) {
  uint64_t size = 0;
  int fd = open_regular(path, max_bytes, &size, reason);
  if (fd < 0) return false;
  size_t start = content.size();
  content.reserve(start + size);
  // A file that grows while it is read is read only up to one byte past the limit.
  uint8_t chunk[65536];
  ssize_t count = 0;
  while (content.size() - start <= max_bytes && (count = read(fd, chunk, sizeof chunk)) > 0) {
    content.insert(content.end(), chunk, chunk + count);
  }
  int error = errno;
  close(fd);
  if (count < 0 || content.size() - start > max_bytes) {
    reason =
        count < 0 ? std::string("cannot be read: ") + std::strerror(error) : too_large(max_bytes);
    content.resize(start);
    return false;
  }
  return true;
}

// Opened without O_TRUNC and without waiting (a named pipe without a reader would block the open,
// and a device must not be touched), then checked on the descriptor; only a regular file is
// emptied. A pipe without a reader fails the open itself with ENXIO.
int host_file_create(const std::string& path, std::string& reason) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    reason = errno == ENXIO || errno == EISDIR ? "not a regular file" : std::strerror(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  } else if (ftruncate(fd, 0) != 0) {
    reason = std::strerror(errno);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

bool host_file_missing(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}
