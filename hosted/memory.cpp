// The page pool. Start reading at host_memory_alloc_page.
#include "hosted/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "kernel/kernel_interface.h"

using namespace tessera;

namespace {

struct view {
  void* address;
  uint64_t pages;
};

struct pool {
  int fd = -1;
  uint8_t* base = nullptr;
  uint64_t pages = 0;
  uint64_t in_use = 0;
  std::vector<bool> used;                       // one entry per page
  std::map<uint64_t, std::vector<view>> views;  // address space -> its views
  uint64_t* page_available = nullptr;
};

std::mutex pool_mutex;
pool the_pool;

void publish_available() {
  __atomic_store_n(the_pool.page_available, the_pool.pages - the_pool.in_use, __ATOMIC_RELAXED);
}

// The first page of the first run of `count` free pages, or the pool size when there is none.
uint64_t first_fit(uint64_t count) {
  uint64_t run = 0;
  for (uint64_t page = 0; page < the_pool.pages; page++) {
    run = the_pool.used[page] ? 0 : run + 1;
    if (run == count) return page + 1 - count;
  }
  return the_pool.pages;
}

void mark(uint64_t first, uint64_t count, bool used) {
  for (uint64_t page = first; page < first + count; page++) the_pool.used[page] = used;
  the_pool.in_use = used ? the_pool.in_use + count : the_pool.in_use - count;
  publish_available();
}

// The page index of `address` when [address, address + pages) lies in the pool, else the pool
// size.
uint64_t page_of(const void* address, uint64_t pages) {
  const uint8_t* byte = static_cast<const uint8_t*>(address);
  if (byte < the_pool.base || (byte - the_pool.base) % PAGE_BYTES != 0) return the_pool.pages;
  uint64_t first = uint64_t(byte - the_pool.base) / PAGE_BYTES;
  if (pages == 0 || first >= the_pool.pages || pages > the_pool.pages - first)
    return the_pool.pages;
  return first;
}

bool all_used(uint64_t first, uint64_t count) {
  for (uint64_t page = first; page < first + count; page++) {
    if (!the_pool.used[page]) return false;
  }
  return true;
}

void unmap_views(std::vector<view>& views) {
  for (const view& v : views) munmap(v.address, v.pages * PAGE_BYTES);
  views.clear();
}

void close_pool() {
  for (auto& [space, views] : the_pool.views) unmap_views(views);
  if (the_pool.base) munmap(the_pool.base, the_pool.pages * PAGE_BYTES);
  if (the_pool.fd >= 0) close(the_pool.fd);
  the_pool = pool{};
}

}  // namespace

bool host_memory_start(uint64_t pages, uint64_t* page_available) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  close_pool();
  the_pool.page_available = page_available;
  the_pool.fd = memfd_create("tessera-pages", MFD_CLOEXEC);
  if (the_pool.fd < 0 || ftruncate(the_pool.fd, off_t(pages * PAGE_BYTES)) != 0) {
    std::fprintf(stderr, "tessera: cannot make a page pool of %llu pages: %s\n",
                 static_cast<unsigned long long>(pages), std::strerror(errno));
    close_pool();
    return false;
  }
  void* base =
      mmap(nullptr, pages * PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, the_pool.fd, 0);
  if (base == MAP_FAILED) {
    std::fprintf(stderr, "tessera: cannot map the page pool: %s\n", std::strerror(errno));
    close_pool();
    return false;
  }
  the_pool.base = static_cast<uint8_t*>(base);
  the_pool.pages = pages;
  the_pool.used.assign(pages, false);
  the_pool.page_available = page_available;
  publish_available();
  return true;
}

void host_memory_stop() {
  std::lock_guard<std::mutex> lock(pool_mutex);
  close_pool();
}

// Fresh memfd pages read as zero, and released pages are punched out of the file, so every page
// handed out here is zero-filled without being written.
void* host_memory_alloc_page(uint64_t pages) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  if (pages == 0) return nullptr;
  uint64_t first = first_fit(pages);
  if (first == the_pool.pages) return nullptr;
  mark(first, pages, true);
  return the_pool.base + first * PAGE_BYTES;
}

// Pages that are not all in use are left alone (result 0): a double release or a stray address
// must not free pages someone else holds.
uint64_t host_memory_release_page(void* address, uint64_t pages) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  uint64_t first = page_of(address, pages);
  if (first == the_pool.pages || !all_used(first, pages)) return 0;
  if (fallocate(the_pool.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(first * PAGE_BYTES),
                off_t(pages * PAGE_BYTES)) != 0) {
    std::memset(the_pool.base + first * PAGE_BYTES, 0, pages * PAGE_BYTES);
  }
  mark(first, pages, false);
  return 1;
}

void* host_memory_share(uint64_t space, void* address, uint64_t pages) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  uint64_t first = page_of(address, pages);
  if (first == the_pool.pages || !all_used(first, pages)) return nullptr;
  void* second = mmap(nullptr, pages * PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, the_pool.fd,
                      off_t(first * PAGE_BYTES));
  if (second == MAP_FAILED) return nullptr;
  the_pool.views[space].push_back({second, pages});
  return second;
}

void host_memory_release_views(uint64_t space) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  auto found = the_pool.views.find(space);
  if (found == the_pool.views.end()) return;
  unmap_views(found->second);
  the_pool.views.erase(found);
}

uint64_t host_memory_view_count(uint64_t space) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  auto found = the_pool.views.find(space);
  return found == the_pool.views.end() ? 0 : found->second.size();
}

uint64_t host_memory_pages_in_use() {
  std::lock_guard<std::mutex> lock(pool_mutex);
  return the_pool.in_use;
}
