// The window service hooks on a started system: creation with and without an interface, the
// shared pixel address, renaming, flushing, releasing a task, and creations that must leave no
// trace (sizes that do not fit, pages that cannot be had or shared, a full arena).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "service/window_scene.h"

namespace {

constexpr uint64_t CLIENT = 7;
constexpr uint64_t OTHER_CLIENT = 8;

constexpr char WINDOW_TEXT[] =
    "{\"header\":\"Hello\",\"management\":7,"
    "\"label\":{\"x\":5,\"y\":30,\"width\":100,\"height\":20,\"value\":\"abc\"},"
    "\"button\":{\"x\":-10,\"y\":-5,\"width\":50,\"height\":20,\"value\":\"OK\"},"
    "\"menu\":{\"option\":{\"value\":\"File\",\"id\":3},\"option\":{\"value\":\"Edit\",\"id\":4,"
    "\"submenu\":{\"option\":{\"value\":\"Copy\",\"id\":9},\"option\":{\"value\":\"Paste\","
    "\"id\":10}}}}}";
constexpr char HEADER_ONLY[] = "{\"header\":\"Hello\"}";

struct HooksTest : ::testing::Test {
  test_kernel* k = nullptr;
  void SetUp() override {
    k = &scene_start(1024, 768);
    scene_iterate();  // the first iteration consumes start-up's taskbar request
  }
  bool refresh_pending() const { return __atomic_load_n(&taskbar_refresh, __ATOMIC_ACQUIRE); }
};

TEST_F(HooksTest, StartUpInstallsTheHooksInTheTableAndTheSlots) {
  EXPECT_EQ(k->hook_table_entries[1], reinterpret_cast<uint64_t>(hook_create));
  EXPECT_EQ(k->hook_table_entries[2], reinterpret_cast<uint64_t>(hook_rename));
  EXPECT_EQ(k->hook_table_entries[3], reinterpret_cast<uint64_t>(hook_flush));
  EXPECT_EQ(k->hook_table_entries[0], 0u);
  EXPECT_EQ(k->table.hook_create, hook_create);
  EXPECT_EQ(k->table.hook_rename, hook_rename);
  EXPECT_EQ(k->table.hook_flush, hook_flush);
  EXPECT_EQ(k->table.hook_release_task, hook_release_task);
}

TEST_F(HooksTest, CreateWithInterfaceCentresFramesSharesAndShowsTheWindow) {
  client_descriptor d = window_create_as(CLIENT, 300, 200, WINDOW_TEXT);
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(d.id, 5u);
  EXPECT_EQ(o->x, 361);
  EXPECT_EQ(o->y, 283);
  EXPECT_EQ(o->width, 302);
  EXPECT_EQ(o->height, 202);
  EXPECT_EQ(o->pid, CLIENT);
  EXPECT_EQ(d.width, 302);
  EXPECT_EQ(d.height, 202);
  ASSERT_EQ(k->shares.size(), 1u);
  EXPECT_EQ(k->shares[0].space, CLIENT);  // the task record's value at byte 0
  EXPECT_EQ(k->shares[0].address, o->base_address);
  EXPECT_EQ(k->shares[0].pages, pages_for_bytes(302 * 202 * 4));
  EXPECT_EQ(d.base_address, reinterpret_cast<uint64_t>(o->base_address));
  uint16_t flags = object_flags(o);
  EXPECT_EQ(flags & (OBJECT_FLAG_NEW | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH),
            OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
  EXPECT_TRUE(flags & OBJECT_FLAG_HEADER);
  ASSERT_NE(object_elements(o), nullptr);
  EXPECT_EQ(object_elements(o)[0], ELEMENT_TYPE_HEADER);
  EXPECT_EQ(pixel_at(o, 0, 0), 0x40000000u);  // the frame is drawn
  EXPECT_EQ(pixel_at(o, 150, 100), 0xFF202020u);
  EXPECT_TRUE(refresh_pending());
  scene_iterate();
  EXPECT_EQ(taskbar_entry_count, 1u);  // the submenu window gets no entry
  EXPECT_EQ(taskbar_entry_list[0], o);
}

TEST_F(HooksTest, CreateWithoutInterfaceWaitsForTheFirstFlush) {
  client_descriptor d = window_create_as(CLIENT, 300, 200);
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->x, 361);
  EXPECT_EQ(o->y, 283);
  EXPECT_EQ(o->width, 302);
  EXPECT_EQ(d.width, 300);  // only a window with an interface reports its framed size
  EXPECT_EQ(d.height, 200);
  EXPECT_EQ(d.base_address, reinterpret_cast<uint64_t>(o->base_address));
  EXPECT_EQ(object_flags(o), OBJECT_FLAG_EXIST | OBJECT_FLAG_NEW);
  EXPECT_EQ(o->properties, nullptr);
  EXPECT_FALSE(refresh_pending());
  EXPECT_EQ(object_active, o);

  test_kernel_set_task(CLIENT);
  kernel->hook_flush(d.id);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(object_flags(o), OBJECT_FLAG_EXIST | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
}

TEST_F(HooksTest, TextOfBlanksAndLineBreaksCountsAsNoText) {
  client_descriptor d = window_create_as(CLIENT, 300, 200, "  \n\r\t \n ");
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(object_flags(o), OBJECT_FLAG_EXIST | OBJECT_FLAG_NEW);
  EXPECT_EQ(o->properties, nullptr);
  EXPECT_EQ(d.width, 300);
  EXPECT_FALSE(refresh_pending());
}

TEST_F(HooksTest, TaskSharingTheSystemSpaceGetsTheSystemAddressWithoutShare) {
  client_descriptor d = window_create_as(CLIENT, 40, 30, nullptr, TASK_RECORD_FLAG_SHARED_SPACE);
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(k->shares.empty());
  EXPECT_EQ(d.base_address, reinterpret_cast<uint64_t>(o->base_address));
}

struct rename_case {
  uint64_t length;
  uint8_t stored;
};

TEST_F(HooksTest, RenameStoresAtMostThirtyTwoOfTheLowEightBitsAndEndsTheCallersText) {
  const rename_case cases[] = {{40, 32}, {260, 4}, {5, 5}, {256, 0}};
  for (const rename_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    object* o = window_open(CLIENT, 600, 100, HEADER_ONLY);
    ASSERT_NE(o, nullptr);
    scene_iterate();
    uint8_t name[64];
    for (int i = 0; i < 64; i++) name[i] = uint8_t('A' + i % 26);
    test_kernel_set_task(CLIENT);
    kernel->hook_rename(o->id, name, c.length);
    test_kernel_set_task(SYSTEM_TASK);
    EXPECT_EQ(o->name_length, c.stored);
    EXPECT_EQ(std::memcmp(o->name, name, c.stored), 0);
    EXPECT_EQ(name[c.stored], 0);
    EXPECT_EQ(name[c.stored + 1], uint8_t('A' + (c.stored + 1) % 26));
    EXPECT_TRUE(refresh_pending());
    EXPECT_EQ(object_flags(o) & OBJECT_FLAG_FLUSH, 0);  // the header waits for the next flush
  }
}

TEST_F(HooksTest, RenameRedrawsTheHeaderBandWithTheNewName) {
  object* o = window_open(CLIENT, 600, 100, "{\"management\":1}");  // no header element
  ASSERT_NE(o, nullptr);
  for (int x = 1; x < 500; x++) ASSERT_EQ(pixel_at(o, x, 10), 0xFF202020u) << x;
  uint8_t name[] = "MMMM";
  test_kernel_set_task(CLIENT);
  kernel->hook_rename(o->id, name, 4);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(pixel_at(o, 1, 1), 0xFF282828u);
  EXPECT_EQ(pixel_at(o, 540, 19), 0xFF282828u);  // the band ends 61 pixels from the right
  EXPECT_EQ(pixel_at(o, 541, 19), 0xFF202020u);
  int inked = 0;
  for (int y = 4; y < 20; y++)
    for (int x = 7; x < 7 + 4 * 13; x++) inked += pixel_at(o, x, y) != 0xFF282828u;
  EXPECT_GT(inked, 0);
}

TEST_F(HooksTest, RenameOfAWindowWithoutInterfaceIsIgnored) {
  object* o = window_open(CLIENT, 100, 50);
  ASSERT_NE(o, nullptr);
  uint8_t name[] = "Title";
  test_kernel_set_task(CLIENT);
  kernel->hook_rename(o->id, name, 5);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(o->name_length, 0);
  EXPECT_EQ(name[0], 'T');
  EXPECT_FALSE(refresh_pending());
}

TEST_F(HooksTest, OnlyTheOwnerRenamesOrFlushes) {
  object* shown = window_open(CLIENT, 200, 100, HEADER_ONLY);
  object* fresh = window_open(CLIENT, 200, 100);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(fresh, nullptr);
  scene_iterate(2);
  uint16_t shown_flags = object_flags(shown);
  uint8_t name[] = "Intruder";
  test_kernel_set_task(OTHER_CLIENT);
  kernel->hook_rename(shown->id, name, 3);
  kernel->hook_flush(shown->id);
  kernel->hook_flush(fresh->id);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(shown->name_length, 5);
  EXPECT_EQ(std::memcmp(shown->name, "Hello", 5), 0);
  EXPECT_EQ(name[3], 'r');  // the caller's text is not cut either
  EXPECT_EQ(object_flags(shown), shown_flags);
  EXPECT_EQ(object_flags(fresh), OBJECT_FLAG_EXIST | OBJECT_FLAG_NEW);
  EXPECT_FALSE(refresh_pending());
}

TEST_F(HooksTest, UnknownIdsAreIgnored) {
  object* o = window_open(CLIENT, 200, 100, HEADER_ONLY);
  ASSERT_NE(o, nullptr);
  scene_iterate(2);
  uint16_t flags = object_flags(o);
  uint8_t name[] = "Name";
  test_kernel_set_task(CLIENT);
  kernel->hook_rename(0, name, 2);
  kernel->hook_flush(0);
  kernel->hook_flush(o->id + 100);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(object_flags(o), flags);
  EXPECT_EQ(name[2], 'm');
}

TEST_F(HooksTest, FlushOfAShownWindowFlushesItAgainAndOfAMinimizedOneIsDropped) {
  object* o = window_open(CLIENT, 200, 100, HEADER_ONLY);
  ASSERT_NE(o, nullptr);
  scene_iterate(2);
  EXPECT_EQ(object_flags(o) & (OBJECT_FLAG_FLUSH | OBJECT_FLAG_RECOMPOSE), 0);
  test_kernel_set_task(CLIENT);
  kernel->hook_flush(o->id);
  EXPECT_TRUE(object_flags(o) & OBJECT_FLAG_FLUSH);
  test_kernel_set_task(SYSTEM_TASK);
  scene_iterate(2);

  // minimized as the minimize control does it
  object_flags_clear(o, OBJECT_FLAG_VISIBLE);
  object_flags_set(o, OBJECT_FLAG_FLUSH | OBJECT_FLAG_RECOMPOSE);
  scene_iterate();
  uint16_t hidden = object_flags(o);
  EXPECT_EQ(hidden & (OBJECT_FLAG_VISIBLE | OBJECT_FLAG_NEW), 0);
  test_kernel_set_task(CLIENT);
  kernel->hook_flush(o->id);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(object_flags(o), hidden);
}

TEST_F(HooksTest, ReleaseMarksEveryObjectOfTheTaskAndNothingElse) {
  uint64_t pages_before = k->pages_in_use;
  object* plain = window_open(CLIENT, 100, 50);
  object* with_menu = window_open(CLIENT, 300, 200, WINDOW_TEXT);
  object* foreign = window_open(OTHER_CLIENT, 100, 50, HEADER_ONLY);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(with_menu, nullptr);
  ASSERT_NE(foreign, nullptr);
  scene_iterate(2);
  std::vector<object*> before = scene_list();
  std::vector<uint16_t> flags_before;
  for (object* o : before) flags_before.push_back(object_flags(o));

  kernel->hook_release_task(CLIENT);
  int marked = 0;
  for (size_t i = 0; i < before.size(); i++) {
    object* o = before[i];
    uint16_t flags = object_flags(o);
    if (o->pid == CLIENT) {
      EXPECT_EQ(flags, flags_before[i] | OBJECT_FLAG_RELEASE);
      marked++;
    } else {
      EXPECT_EQ(flags, flags_before[i]);
    }
  }
  EXPECT_EQ(marked, 3);  // two windows and the submenu window

  scene_task_end(CLIENT);
  EXPECT_FALSE(scene_has_object_of(CLIENT));
  scene_task_end(OTHER_CLIENT);
  EXPECT_EQ(k->pages_in_use, pages_before);
}

// Sizes whose framed size does not fit 16 bits, or whose byte count does not fit 32 bits.
TEST_F(HooksTest, CreateRefusesSizesThatDoNotFitBeforeAllocatingAnything) {
  struct size_case {
    uint16_t width;
    uint16_t height;
  };
  const size_case cases[] = {{65534, 10}, {10, 65535}, {65533, 65533}, {65533, 16383}};
  uint64_t pages_before = k->pages_in_use;
  uint64_t count_before = object_list_count;
  uint64_t id_before = object_id_last;
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    client_descriptor d = window_create_as(CLIENT, c.width, c.height, HEADER_ONLY);
    EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
    EXPECT_EQ(d.id, DESCRIPTOR_UNTOUCHED);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(k->pages_in_use, pages_before);
    EXPECT_EQ(object_list_count, count_before);
    EXPECT_EQ(object_id_last, id_before);
  }
}

TEST_F(HooksTest, EmptyContentGivesAWindowOfItsFrameAlone) {
  object* o = window_object(window_create_as(CLIENT, 0, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, 2);
  EXPECT_EQ(o->height, 2);
  EXPECT_EQ(o->x, 511);
  EXPECT_EQ(o->y, 383);
}

TEST_F(HooksTest, CreateWithoutPagesLeavesNoObjectAndNoAnswer) {
  uint64_t pages_before = k->pages_in_use;
  uint64_t count_before = object_list_count;
  k->page_limit = k->pages_in_use;
  client_descriptor d = window_create_as(CLIENT, 300, 200, HEADER_ONLY);
  EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.id, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(object_list_count, count_before);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_TRUE(k->shares.empty());
}

void* share_refused(uint64_t, void*, uint64_t) {
  return nullptr;
}

TEST_F(HooksTest, CreateWhosePagesCannotBeSharedIsTakenBackByTheMainLoop) {
  uint64_t pages_before = k->pages_in_use;
  uint64_t count_before = object_list_count;
  k->table.memory_share = share_refused;
  client_descriptor d = window_create_as(CLIENT, 300, 200, HEADER_ONLY);
  EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.id, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.width, 300);
  scene_iterate(2);
  EXPECT_EQ(object_list_count, count_before);
  EXPECT_EQ(k->pages_in_use, pages_before);
  object* active = object_active;  // the taken-back window is not left active
  EXPECT_TRUE(active == nullptr || (object_flags(active) & OBJECT_FLAG_EXIST));
}

TEST_F(HooksTest, CreateInAFullArenaGivesItsPagesBack) {
  uint64_t pages_before = k->pages_in_use;
  while (object_create(0, 0, 1, 1, 0)) {
  }
  uint64_t pages_full = k->pages_in_use;
  EXPECT_EQ(pages_full, pages_before);  // the filler objects have no pixels
  client_descriptor d = window_create_as(CLIENT, 300, 200, HEADER_ONLY);
  EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.id, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(k->pages_in_use, pages_full);
  EXPECT_TRUE(k->shares.empty());
}

// The copy of the text (one page) and the pixels fit, the element list does not: the window is
// shown without elements, and its release returns every page it took.
TEST_F(HooksTest, CreateWhoseElementListCannotBeAllocatedShowsAWindowWithoutElements) {
  uint64_t pages_before = k->pages_in_use;
  k->page_limit = k->pages_in_use + 1 + pages_for_bytes(302 * 202 * 4);
  client_descriptor d = window_create_as(CLIENT, 300, 200, HEADER_ONLY);
  k->page_limit = UINT64_MAX;
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(object_elements(o), nullptr);
  EXPECT_EQ(object_flags(o) & (OBJECT_FLAG_NEW | OBJECT_FLAG_VISIBLE), OBJECT_FLAG_VISIBLE);
  uint8_t name[] = "Name";
  test_kernel_set_task(CLIENT);
  kernel->hook_rename(d.id, name, 4);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(o->name_length, 0);
  scene_iterate(2);
  scene_task_end(CLIENT);
  EXPECT_EQ(k->pages_in_use, pages_before);
}

// Sixty pairs that measure as nothing; with "zzzzz" turned into "label" they are sixty labels,
// about 14 KB. A client that changes its text while the hook works on it must change nothing
// but which of the two the window gets.
std::string changing_text() {
  std::string text = "{\"header\":\"Race\"";
  for (int i = 0; i < 60; i++) text += ",\"zzzzz\":{\"value\":\"x\"}";
  return text + "}";
}

// What a window made from changing_text may hold: its header, then labels only, in a list
// that fits the pages it was given.
void expect_list_of_header_and_labels(test_kernel& k, const object* o) {
  const uint8_t* list = object_elements(o);
  ASSERT_NE(list, nullptr);
  uint64_t bytes = element_list_bytes(list);
  EXPECT_LE(bytes, k.allocations.at(const_cast<uint8_t*>(list)) * PAGE_BYTES);
  EXPECT_EQ(list[0], ELEMENT_TYPE_HEADER);
  for (const uint8_t* e = list + list[1]; !element_list_end(e); e += e[1])
    ASSERT_EQ(e[0], ELEMENT_TYPE_LABEL);
}

// The client turns its keys into labels at the allocations that follow the window's pixels (the
// element list's, between the measuring and the writing): the window is compiled from the text
// as it was when the hook took it.
TEST_F(HooksTest, TextChangedByItsClientDuringTheCreateChangesNothing) {
  std::string text = changing_text();
  std::vector<uint8_t> client(text.begin(), text.end());
  client.push_back(0);
  uint64_t pixel_pages = pages_for_bytes(302 * 202 * 4);
  bool pixels_taken = false;
  k->before_alloc = [&](uint64_t pages) {
    bool after_pixels = pixels_taken;
    pixels_taken = pixels_taken || pages == pixel_pages;
    if (!after_pixels) return;
    std::string changed(text);
    for (size_t at; (at = changed.find("zzzzz")) != std::string::npos;)
      changed.replace(at, 5, "label");
    std::copy(changed.begin(), changed.end(), client.begin());
  };
  client_descriptor d = descriptor_for(300, 200);
  d.properties = reinterpret_cast<uint64_t>(client.data());
  test_kernel_set_task(CLIENT);
  kernel->hook_create(&d);
  test_kernel_set_task(SYSTEM_TASK);
  k->before_alloc = nullptr;
  object* o = window_object(d);
  ASSERT_NE(o, nullptr);
  expect_list_of_header_and_labels(*k, o);
  EXPECT_EQ(element_list_bytes(object_elements(o)), sizeof(element_header) + 1);
  EXPECT_EQ(client[1], '"');  // the client's own text is left as it was written, unsqueezed
}

// A second thread of the client flips the keys back and forth, byte by byte, all through a run
// of creates. Whatever each create copied, its list fits its pages; under AddressSanitizer any
// write past them stops the test.
TEST_F(HooksTest, TextRewrittenByARacingThreadNeverOverflowsTheList) {
  std::string text = changing_text();
  std::vector<uint8_t> client(text.begin(), text.end());
  client.push_back(0);
  std::atomic<bool> done{false};
  std::thread racer([&] {
    const char* words[] = {"label", "zzzzz"};
    for (uint64_t round = 0; !done.load(); round++) {
      for (size_t at = text.find("zzzzz"); at != std::string::npos; at = text.find("zzzzz", at + 1))
        for (int i = 0; i < 5; i++)
          __atomic_store_n(&client[at + i], uint8_t(words[round % 2][i]), __ATOMIC_RELAXED);
    }
  });
  uint64_t pages_before = k->pages_in_use;
  for (int i = 0; i < 100; i++) {
    client_descriptor d = descriptor_for(300, 200);
    d.properties = reinterpret_cast<uint64_t>(client.data());
    test_kernel_set_task(CLIENT);
    kernel->hook_create(&d);
    test_kernel_set_task(SYSTEM_TASK);
    object* o = window_object(d);
    ASSERT_NE(o, nullptr);
    expect_list_of_header_and_labels(*k, o);
    scene_task_end(CLIENT);
  }
  done = true;
  racer.join();
  EXPECT_EQ(k->pages_in_use, pages_before);
}

// Texts up to the longest taken make windows; one byte more, or no zero byte within it, leaves
// no trace.
TEST_F(HooksTest, CreateRefusesATextLongerThanTheMaximum) {
  struct length_case {
    uint64_t length;
    bool created;
  };
  const length_case cases[] = {{CLIENT_TEXT_LENGTH_MAX, true}, {CLIENT_TEXT_LENGTH_MAX + 1, false}};
  for (const length_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    std::string text(HEADER_ONLY);
    text.resize(c.length, ' ');  // blanks, squeezed away
    uint64_t pages_before = k->pages_in_use;
    uint64_t id_before = object_id_last;
    client_descriptor d = window_create_as(CLIENT, 300, 200, text.c_str());
    EXPECT_EQ(d.id != DESCRIPTOR_UNTOUCHED, c.created);
    if (!c.created) {
      EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
      EXPECT_EQ(k->pages_in_use, pages_before);
      EXPECT_EQ(object_id_last, id_before);
    }
    scene_task_end(CLIENT);
  }
}

// A thousand options, each with a submenu: more submenu windows than one task's share. The create
// is refused as in a full arena, before anything is taken, and the task's other windows and
// every other task are untouched.
TEST_F(HooksTest, CreatePassingTheTasksShareIsRefusedLikeAFullArena) {
  std::string text = "{\"header\":\"Greedy\",\"menu\":{";
  for (int i = 0; i < 1000; i++)
    text += "\"option\":{\"value\":\"x\",\"submenu\":{\"option\":{\"value\":\"y\"}}},";
  text += "}}";
  ASSERT_NE(window_open(CLIENT, 100, 50, HEADER_ONLY), nullptr);
  uint64_t pages_before = k->pages_in_use;
  uint64_t count_before = object_list_count;
  uint64_t id_before = object_id_last;
  client_descriptor d = window_create_as(CLIENT, 300, 200, text.c_str());
  EXPECT_EQ(d.base_address, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.id, DESCRIPTOR_UNTOUCHED);
  EXPECT_EQ(d.width, 300);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_EQ(object_list_count, count_before);
  EXPECT_EQ(object_id_last, id_before);
  EXPECT_NE(window_open(OTHER_CLIENT, 300, 200, WINDOW_TEXT), nullptr);
}

// A task holds its share exactly, windows and submenu windows together; the next window is
// refused, other tasks and the system still get objects, and the task gets its share back when
// its windows go.
TEST_F(HooksTest, ATaskHoldsItsShareOfTheArenaAndNoMore) {
  ASSERT_NE(window_open(CLIENT, 300, 200, WINDOW_TEXT), nullptr);  // a window and its submenu
  for (uint64_t i = 2; i < OBJECT_TASK_SHARE; i++) ASSERT_NE(window_open(CLIENT, 10, 10), nullptr);
  EXPECT_EQ(object_count_of_task(CLIENT), OBJECT_TASK_SHARE);
  EXPECT_EQ(window_open(CLIENT, 10, 10), nullptr);
  EXPECT_EQ(window_open(CLIENT, 300, 200, WINDOW_TEXT), nullptr);
  EXPECT_EQ(object_count_of_task(CLIENT), OBJECT_TASK_SHARE);
  EXPECT_NE(window_open(OTHER_CLIENT, 10, 10), nullptr);
  EXPECT_NE(object_create(0, 0, 1, 1, 0), nullptr);  // the system's own object
  scene_task_end(CLIENT);
  EXPECT_NE(window_open(CLIENT, 10, 10), nullptr);
}

}  // namespace

// Eight threads of one task create windows with a submenu at once, many more than its share. The
// share is taken under the object lock together with the records, so however the creates
// interleave the task ends holding its share exactly: the windows that were answered, each with
// its submenu window.
TEST_F(HooksTest, ThreadsOfOneTaskCreatingAtOnceStayWithinTheShare) {
  constexpr int THREADS = 8;
  constexpr int CREATES_EACH = 30;
  std::atomic<uint64_t> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([&answered] {
      for (int n = 0; n < CREATES_EACH; n++)
        if (window_create_as(CLIENT, 40, 30, WINDOW_TEXT).id != DESCRIPTOR_UNTOUCHED) answered++;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(object_count_of_task(CLIENT), OBJECT_TASK_SHARE);
  EXPECT_EQ(2 * answered.load(), OBJECT_TASK_SHARE);  // each window with its submenu window
  scene_task_end(CLIENT, 64);
  EXPECT_FALSE(scene_has_object_of(CLIENT));
}

// The system's own objects are never released by the hook: a kernel that asks for the system's
// task gets nothing freed, and the desktop goes on (under AddressSanitizer a freed taskbar page
// read afterwards stops the test).
TEST_F(HooksTest, ReleaseOfTheSystemsOwnTaskIsRefused) {
  object* window = window_open(CLIENT, 100, 50, HEADER_ONLY);
  ASSERT_NE(window, nullptr);
  std::vector<object*> before = scene_list();
  uint64_t pages_before = k->pages_in_use;
  kernel->hook_release_task(own_task_id);
  for (object* o : before) EXPECT_FALSE(object_flags(o) & OBJECT_FLAG_RELEASE) << o->id;
  scene_iterate(4);
  EXPECT_EQ(scene_list(), before);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_NE(taskbar->base_address, nullptr);
  EXPECT_EQ(taskbar_entry_count, 1u);
}
