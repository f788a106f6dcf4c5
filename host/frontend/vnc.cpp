// The VNC front end: the screen served to VNC viewers and, through noVNC's WebSocket, to
// browsers, on the address and ports of the options (listener.h); pointer and keys from every
// client go to the kernel's input fields. With passwords (vnc_auth.h) every client must give one
// with VNC authentication; a view-only one's input is dropped. Start reading at vnc_run.
//
// The main loop never waits for a client. Each connection is served on its own thread (the
// listener's), by a VNC server screen of its own that serves that one client, so a silent or
// slow client holds up only its own thread. The main loop only compares the framebuffer with the
// frame shown (a copy all screens send from) and notes what changed for every connection; each
// connection's thread passes that on to its screen. Connection threads read the copy while the
// main loop writes it, as the VNC library expects of its screens: a change is noted after it is
// written, so an update sent during the write is followed by one with the new pixels.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rfb/rfb.h>
#include <sys/eventfd.h>
// The region calls are C, and their header does not say so.
extern "C" {
#include <rfb/rfbregion.h>
}
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/frontend/frame_diff.h"
#include "host/frontend/input_queue.h"
#include "host/frontend/key_table.h"
#include "host/frontend/listener.h"
#include "host/frontend/live.h"
#include "host/frontend/tls.h"
#include "host/frontend/vnc_auth.h"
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
  uint64_t number;       // the listener's, and the connection's input source
  std::string address;   // the client's, numeric
  bool flooded;          // its input was refused, and it is being closed
};

struct vnc_state {
  frame_copy shown;                 // what clients are sent: the framebuffer as last compared
  std::vector<frame_rect> changed;  // main loop only
  int wake = -1;                    // an eventfd that cuts the system's sleep short
  vnc_auth auth;
  std::vector<char*> passwords;  // for the VNC library: full, then view-only, then null
  int view_only_from = 0;        // the first view-only one in `passwords`
  vnc_auth_failures failures;
  std::mutex mutex;  // guards what follows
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

vnc_connection* connection_of(rfbClientPtr client) {
  return static_cast<vnc_connection*>(client->clientData);
}

// A client whose input was refused (its queue is full) sends faster than the desktop takes it:
// it is closed, once, with a line that names it. Called with vnc_state::mutex held.
void vnc_input_taken(vnc_state* s, rfbClientPtr client, bool taken) {
  vnc_connection* c = connection_of(client);
  if (!taken && !c->flooded) {
    c->flooded = true;
    input_queue_forget(&s->input, c->number);
    std::fprintf(stderr,
                 "tessera: closed the viewer at %s: it sent input faster than the desktop takes "
                 "it (%zu events waiting)\n",
                 c->address.c_str(), INPUT_QUEUE_SOURCE_LIMIT);
    rfbCloseClient(client);
  }
  vnc_poke(s);
}

// A view-only client's input is dropped here: the VNC library does not drop all of it itself.
bool vnc_takes_input(rfbClientPtr client) {
  return !client->viewOnly && !connection_of(client)->flooded;
}

void vnc_pointer(int buttons, int x, int y, rfbClientPtr client) {
  vnc_state* s = state_of(client);
  std::lock_guard<std::mutex> lock(s->mutex);
  if (!vnc_takes_input(client)) return;
  vnc_input_taken(
      s, client,
      input_queue_pointer(&s->input, x, y, (buttons & 1) != 0, connection_of(client)->number));
}

void vnc_key(rfbBool down, rfbKeySym keysym, rfbClientPtr client) {
  vnc_state* s = state_of(client);
  input_source source = connection_of(client)->number;
  std::lock_guard<std::mutex> lock(s->mutex);
  if (!vnc_takes_input(client)) return;
  bool taken = true;
  if (key_is_move_keysym(keysym)) {
    taken = input_queue_move_key(&s->input, down != 0, source);
  } else if (down) {
    taken = input_queue_key(&s->input, key_code_from_keysym(keysym), source);
  }
  vnc_input_taken(s, client, taken);
}

// Every answer waits as long as its address's failures say (vnc_auth.h), or until the
// connection is closed under it.
rfbBool vnc_check_password(rfbClientPtr client, const char* response, int length) {
  vnc_state* s = state_of(client);
  const std::string& address = connection_of(client)->address;
  uint32_t wait_ms = vnc_auth_defer_ms(&s->failures, address, std::chrono::steady_clock::now());
  if (wait_ms > 0) {
    pollfd closed{client->sock, POLLRDHUP, 0};
    poll(&closed, 1, int(wait_ms));
  }
  bool passed = rfbCheckPasswordByList(client, response, length);
  vnc_auth_note(&s->failures, address, passed, std::chrono::steady_clock::now());
  if (!passed)
    std::fprintf(stderr, "tessera: a viewer at %s gave a wrong password\n", address.c_str());
  return passed;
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

// Serves the screen's one client until it has gone; the listener hears when it answered the
// greeting with its version and when its handshake is done (the client's ClientInit came).
void vnc_serve_client(vnc_state* s, vnc_connection* c, rfbClientPtr client) {
  bool spoken = false, established = false;
  while (c->screen->clientHead) {
    vnc_mark_changed(s, c);
    rfbProcessEvents(c->screen, 0);
    if (!c->screen->clientHead) break;
    if (!spoken && client->state != rfbClientRec::RFB_PROTOCOL_VERSION) {
      spoken = true;
      listener_spoken(c->number);
    }
    if (!established && client->state == rfbClientRec::RFB_NORMAL) {
      established = true;
      listener_established(c->number);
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

// The VNC library waits 100 ms on every new connection for a WebSocket's request before it
// greets it. A viewer on the VNC port is greeted at once instead: the library starts it on one
// end of a socket pair that has said "RFB " already (what a viewer's version begins with, so no
// WebSocket), and the client moves onto its own socket, with the library's greeting passed on,
// as soon as rfbNewClient returns. Null when that fails (fd is closed then).
rfbClientPtr vnc_new_viewer(rfbScreenInfoPtr screen, int fd) {
  int pair[2] = {-1, -1};
  rfbClientPtr client = nullptr;
  char greeting[sz_rfbProtocolVersionMsg];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 && pair[1] < FD_SETSIZE &&
      send(pair[0], "RFB ", 4, MSG_NOSIGNAL) == 4) {
    client = rfbNewClient(screen, pair[1]);  // closes pair[1] when it fails
    pair[1] = -1;
  }
  if (client && recv(pair[0], greeting, sizeof greeting, MSG_DONTWAIT) == sizeof greeting) {
    FD_CLR(client->sock, &screen->allFds);
    close(client->sock);
    client->sock = fd;
    FD_SET(fd, &screen->allFds);
    screen->maxFd = std::max(screen->maxFd, fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (rfbWriteExact(client, greeting, sizeof greeting) < 0) rfbCloseClient(client);
    fd = -1;
  } else if (client) {
    rfbCloseClient(client);
    rfbClientConnectionGone(client);
    client = nullptr;
  }
  for (int end : {pair[0], pair[1], fd}) {
    if (end >= 0) close(end);
  }
  return client;
}

// The listener's handler: one connection, on its own thread.
void vnc_serve(int fd, const listener_client& from) {
  vnc_state* s = serving;
  uint64_t number = from.number;
  const std::string& address = from.address;
  rfbScreenInfoPtr screen = vnc_take_screen(s);
  if (!screen) {
    close(fd);
    return;
  }
  // Without its eventfd (none to spare) a connection still sends changes, at its idle wait.
  vnc_connection c{screen, sraRgnCreate(), eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC),
                   number, address,        false};
  // The greeting (and a WebSocket's handshake) goes out here; on failure the library closes fd.
  rfbClientPtr client = from.websocket ? rfbNewClient(screen, fd) : vnc_new_viewer(screen, fd);
  if (client) {
    client->clientData = &c;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->connections.push_back(&c);
    }
    vnc_serve_client(s, &c, client);
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  std::erase(s->connections, &c);
  input_queue_forget(&s->input, number);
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
  if (s->passwords.size() > 1) {
    screen->authPasswdData = s->passwords.data();
    screen->passwordCheck = vnc_check_password;
  }
  screen->authPasswdFirstViewOnly = s->view_only_from;
  rfbInitServer(screen);
  return screen;
}

// The VNC library takes the passwords as a list, view-only ones last.
void vnc_passwords(vnc_state* s) {
  for (std::string* password : {&s->auth.full, &s->auth.view}) {
    if (password == &s->auth.view) s->view_only_from = int(s->passwords.size());
    if (!password->empty()) s->passwords.push_back(password->data());
  }
  s->passwords.push_back(nullptr);
}

void vnc_screens_start(vnc_state* s, const host_options& options) {
  frame_copy_init(&s->shown, options.width, options.height);
  input_queue_init(&s->input, options.width, options.height);
  vnc_passwords(s);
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

std::string vnc_announcement(const host_options& options, const vnc_auth& auth, bool tls) {
  const std::string& address = options.vnc_listen;
  std::string port = std::to_string(options.vnc_port);
  std::string browser = "open " + listener_url(address, options.http_port, tls) + " in a browser";
  if (!std::filesystem::exists(std::string(WEB_ROOT) + WEB_LIBRARY)) {
    browser = "the browser page needs noVNC: npm ci --prefix " + std::string(WEB_ROOT);
  }
  return "vnc front end on " + address + " port " + port +
         (auth.required() ? " (password needed)" : "") + ": " + browser +
         ", or point a VNC viewer at " + address + "::" + port +
         "; Alt + drag moves a window; Ctrl-C ends";
}

// The passwords and the TLS files, checked before anything listens. False, with one line on
// stderr, when the front end must not start.
bool vnc_secure(const host_options& options, vnc_state* s, tls_server** tls) {
  std::string error;
  if (!vnc_auth_setup(options, listener_is_loopback(options.vnc_listen),
                      std::getenv(VNC_PASSWORD_VARIABLE), &s->auth, error)) {
    std::fprintf(stderr, "tessera: %s\n", error.c_str());
    return false;
  }
  if (!s->auth.warning.empty()) std::fprintf(stderr, "tessera: %s\n", s->auth.warning.c_str());
  if (options.tls_cert.empty()) return true;
  *tls = tls_server_load(options.tls_cert, options.tls_key, error);
  if (!*tls) std::fprintf(stderr, "tessera: %s\n", error.c_str());
  return *tls != nullptr;
}

int vnc_serve_all(const host_options& options, vnc_state* s, tls_server* tls) {
  listener_config listen{options.vnc_listen, options.vnc_port, options.http_port,
                         WEB_ROOT,           vnc_serve,        tls};
  if (!listener_start(listen)) return LIVE_CANNOT_START;
  int status = live_run(
      options, {vnc_announcement(options, s->auth, tls != nullptr), [s] { return vnc_poll(s); },
                [s](const frame_rect& flushed) { vnc_present(s, flushed); },
                [s](uint64_t timeout_ms) { return vnc_wait(s, timeout_ms); }, [s] { vnc_poke(s); },
                &s->input});
  listener_stop();
  return status;
}

}  // namespace

int vnc_run(const host_options& options) {
  // The server's own log would fill the terminal; failures show as our own messages.
  rfbLogEnable(0);
  vnc_state state;
  tls_server* tls = nullptr;
  if (!vnc_secure(options, &state, &tls)) return LIVE_CANNOT_START;
  state.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  vnc_screens_start(&state, options);
  serving = &state;
  int status = vnc_serve_all(options, &state, tls);
  serving = nullptr;
  vnc_screens_stop(&state);
  close(state.wake);
  tls_server_free(tls);
  return status;
}
