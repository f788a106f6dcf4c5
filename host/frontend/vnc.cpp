// The VNC front end: the screen served to VNC viewers and, through noVNC's WebSocket, to
// browsers, on the one address and port of the options; pointer and keys from every client go
// to the kernel's input fields. Start reading at vnc_run.
//
// The main loop never waits for a client. Each connection is served on its own thread (the
// listener's), by a VNC server screen of its own that serves that one client, so a silent or
// slow client holds up only its own thread. The main loop only compares the framebuffer with the
// frame shown (a copy all screens send from) and notes what changed for every connection; each
// connection's thread passes that on to its screen. Connection threads read the copy while the
// main loop writes it, as the VNC library expects of its screens: a change is noted after it is
// written, so an update sent during the write is followed by one with the new pixels.
#include <poll.h>
#include <rfb/rfb.h>
#include <sys/eventfd.h>
// The region calls are C, and their header does not say so.
extern "C" {
#include <rfb/rfbregion.h>
}
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/frontend/frame_diff.h"
#include "host/frontend/input_queue.h"
#include "host/frontend/key_table.h"
#include "host/frontend/listener.h"
#include "host/frontend/live.h"
#include "hosted/kernel.h"

namespace {

// The browser page (index.html) and, once fetched with npm, the noVNC library beside it.
constexpr const char* WEB_ROOT = TESSERA_WEB_DIR;
constexpr const char* WEB_LIBRARY = "/node_modules/@novnc/novnc/core/rfb.js";

// A connection's thread sleeps until its client sends or the screen changes, but never longer
// than this: what the VNC library holds already read (a WebSocket frame's rest) waits at most
// this long.
constexpr int CLIENT_IDLE_WAIT_MS = 100;
// A read or write of a client that stalls this long ends that client.
constexpr int CLIENT_STALL_MS = 5000;
// One server screen per connection the listener can hold at once, all made at the start: the
// VNC library sets up a lock of all its screens whenever it makes one.
constexpr int SCREEN_COUNT = 2 * LISTENER_CONNECTION_LIMIT;

struct vnc_connection {
  rfbScreenInfoPtr screen;
  sraRegionPtr changed;  // guarded by vnc_state::mutex: what changed since the thread looked
  int news;              // an eventfd the main loop pokes when it adds to `changed`
};

struct vnc_state {
  frame_copy shown;                 // what clients are sent: the framebuffer as last compared
  std::vector<frame_rect> changed;  // main loop only
  int wake = -1;                    // an eventfd that cuts the system's sleep short
  std::mutex mutex;                 // guards what follows
  input_queue input;
  std::vector<rfbScreenInfoPtr> free_screens;
  std::vector<vnc_connection*> connections;
};

// The run's state, for the listener's connection threads.
vnc_state* serving = nullptr;

vnc_state* state_of(rfbClientPtr client) {
  return static_cast<vnc_state*>(client->screen->screenData);
}

// A full counter (it never is) would mean a wake is pending anyway.
void eventfd_poke(int fd) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t given = write(fd, &one, sizeof one);
}

void eventfd_empty(int fd) {
  uint64_t count;
  [[maybe_unused]] ssize_t taken = read(fd, &count, sizeof count);
}

void vnc_poke(vnc_state* s) {
  eventfd_poke(s->wake);
}

void vnc_pointer(int buttons, int x, int y, rfbClientPtr client) {
  vnc_state* s = state_of(client);
  std::lock_guard<std::mutex> lock(s->mutex);
  input_queue_pointer(&s->input, x, y, (buttons & 1) != 0);
  vnc_poke(s);
}

void vnc_key(rfbBool down, rfbKeySym keysym, rfbClientPtr client) {
  vnc_state* s = state_of(client);
  std::lock_guard<std::mutex> lock(s->mutex);
  if (key_is_move_keysym(keysym)) {
    input_queue_move_key(&s->input, down != 0);
  } else if (down) {
    input_queue_key(&s->input, key_code_from_keysym(keysym));
  }
  vnc_poke(s);
}

// The screen is text and flat colour over a fine wallpaper pattern: every update is sent
// lossless, whatever JPEG quality a client asked for (noVNC asks for one by default). That
// costs bandwidth, which loopback and a local network have.
void vnc_lossless(rfbClientPtr client) {
  client->tightQualityLevel = -1;
  client->turboQualityLevel = -1;
}

bool vnc_poll(vnc_state* s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  input_queue_apply(&s->input);
  return true;
}

// The system sleeps in poll on the wake eventfd, which connection threads poke when input
// comes: the clients' sockets are theirs, not the main loop's.
bool vnc_wait(vnc_state* s, uint64_t timeout_ms) {
  pollfd wake{s->wake, POLLIN, 0};
  bool cut = poll(&wake, 1, int(timeout_ms)) > 0;
  if (wake.revents & POLLIN) eventfd_empty(s->wake);
  return cut;
}

void vnc_present(vnc_state* s, const frame_rect& flushed) {
  s->changed.clear();
  frame_copy_update(&s->shown, host_framebuffer(), flushed, &s->changed);
  if (s->changed.empty()) return;
  sraRegionPtr region = sraRgnCreate();
  for (const frame_rect& r : s->changed) {
    sraRegionPtr rect =
        sraRgnCreateRect(int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height));
    sraRgnOr(region, rect);
    sraRgnDestroy(rect);
  }
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    for (vnc_connection* c : s->connections) {
      sraRgnOr(c->changed, region);
      eventfd_poke(c->news);
    }
  }
  sraRgnDestroy(region);
}

// Hands what changed since the last look to the connection's screen.
void vnc_mark_changed(vnc_state* s, vnc_connection* c) {
  sraRegionPtr changed = sraRgnCreate();
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    std::swap(changed, c->changed);
  }
  if (!sraRgnEmpty(changed)) rfbMarkRegionAsModified(c->screen, changed);
  sraRgnDestroy(changed);
}

// Serves the screen's one client until it has gone; the listener hears when its handshake is
// done (the client's ClientInit came).
void vnc_serve_client(vnc_state* s, vnc_connection* c, rfbClientPtr client, uint64_t number) {
  bool established = false;
  while (c->screen->clientHead) {
    vnc_mark_changed(s, c);
    rfbProcessEvents(c->screen, 0);
    if (!c->screen->clientHead) break;
    if (!established && client->state == rfbClientRec::RFB_NORMAL) {
      established = true;
      listener_established(number);
    }
    pollfd events[2] = {{client->sock, POLLIN, 0}, {c->news, POLLIN, 0}};
    poll(events, 2, CLIENT_IDLE_WAIT_MS);
    if (events[1].revents & POLLIN) eventfd_empty(c->news);
  }
}

// There is a screen for every connection the listener holds, so none is missing.
rfbScreenInfoPtr vnc_take_screen(vnc_state* s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->free_screens.empty()) return nullptr;
  rfbScreenInfoPtr screen = s->free_screens.back();
  s->free_screens.pop_back();
  return screen;
}

// The listener's handler: one connection, on its own thread.
void vnc_serve(int fd, uint64_t number) {
  vnc_state* s = serving;
  rfbScreenInfoPtr screen = vnc_take_screen(s);
  if (!screen) {
    close(fd);
    return;
  }
  // Without its eventfd (none to spare) a connection still sends changes, at its idle wait.
  vnc_connection c{screen, sraRgnCreate(), eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  // The greeting (and a WebSocket's handshake) goes out here; on failure the library closes fd.
  rfbClientPtr client = rfbNewClient(screen, fd);
  if (client) {
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->connections.push_back(&c);
    }
    vnc_serve_client(s, &c, client, number);
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  std::erase(s->connections, &c);
  s->free_screens.push_back(screen);
  sraRgnDestroy(c.changed);
  close(c.news);
}

// 32-bit pixels 0xAARRGGBB in host order, as the framebuffer holds them. No server cursor:
// the core draws its own. The listener owns the socket, so the server opens none itself.
rfbScreenInfoPtr vnc_screen(vnc_state* s, const host_options& options) {
  int no_arguments = 0;
  rfbScreenInfoPtr screen =
      rfbGetScreen(&no_arguments, nullptr, options.width, options.height, 8, 3, 4);
  screen->serverFormat.redShift = 16;
  screen->serverFormat.greenShift = 8;
  screen->serverFormat.blueShift = 0;
  screen->frameBuffer = reinterpret_cast<char*>(s->shown.pixels.data());
  screen->screenData = s;
  screen->desktopName = "Tessera";
  screen->alwaysShared = TRUE;
  screen->cursor = nullptr;
  screen->autoPort = FALSE;
  screen->port = 0;
  screen->ipv6port = 0;
  screen->maxClientWait = CLIENT_STALL_MS;
  // Changes come at most once a frame already: an update goes out as soon as it is asked for,
  // not after the library's own wait for more (its thread would only look again at its next
  // wake).
  screen->deferUpdateTime = 0;
  screen->ptrAddEvent = vnc_pointer;
  screen->kbdAddEvent = vnc_key;
  screen->displayHook = vnc_lossless;
  rfbInitServer(screen);
  return screen;
}

void vnc_screens_start(vnc_state* s, const host_options& options) {
  frame_copy_init(&s->shown, options.width, options.height);
  input_queue_init(&s->input, options.width, options.height);
  for (int i = 0; i < SCREEN_COUNT; i++) s->free_screens.push_back(vnc_screen(s, options));
}

// Every connection has ended by now (listener_stop waits for them).
void vnc_screens_stop(vnc_state* s) {
  for (rfbScreenInfoPtr screen : s->free_screens) {
    rfbShutdownServer(screen, TRUE);
    rfbScreenCleanup(screen);
  }
  s->free_screens.clear();
}

std::string vnc_announcement(const host_options& options) {
  const std::string& address = options.vnc_listen;
  std::string port = std::to_string(options.vnc_port);
  std::string browser = "open " + listener_url(address, options.vnc_port) + " in a browser";
  if (!std::filesystem::exists(std::string(WEB_ROOT) + WEB_LIBRARY)) {
    browser = "the browser page needs noVNC: npm ci --prefix " + std::string(WEB_ROOT);
  }
  return "vnc front end on " + address + " port " + port + ": " + browser +
         ", or point a VNC viewer at " + address + "::" + port +
         "; Alt + drag moves a window; Ctrl-C ends";
}

}  // namespace

int vnc_run(const host_options& options) {
  // The server's own log would fill the terminal; failures show as our own messages.
  rfbLogEnable(0);
  vnc_state state;
  state.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  vnc_screens_start(&state, options);
  serving = &state;
  int status = LIVE_CANNOT_START;
  if (listener_start(options.vnc_listen, options.vnc_port, WEB_ROOT, vnc_serve)) {
    status = live_run(options, {vnc_announcement(options), [&] { return vnc_poll(&state); },
                                [&](const frame_rect& flushed) { vnc_present(&state, flushed); },
                                [&](uint64_t timeout_ms) { return vnc_wait(&state, timeout_ms); },
                                [&] { vnc_poke(&state); }, &state.input});
    listener_stop();
  }
  serving = nullptr;
  vnc_screens_stop(&state);
  close(state.wake);
  return status;
}
