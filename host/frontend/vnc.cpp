// The VNC front end: the screen served to VNC viewers and, through noVNC's WebSocket, to
// browsers, on the one address and port of the options; pointer and keys from every client go
// to the kernel's input fields. Start reading at vnc_run.
#include <poll.h>
#include <rfb/rfb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

struct vnc_state {
  rfbScreenInfoPtr screen = nullptr;
  frame_copy shown;  // what clients are sent: the framebuffer as last compared
  std::vector<frame_rect> changed;
  input_queue input;
  int wake = -1;  // an eventfd that cuts the system's sleep short
};

vnc_state* state_of(rfbClientPtr client) {
  return static_cast<vnc_state*>(client->screen->screenData);
}

void vnc_pointer(int buttons, int x, int y, rfbClientPtr client) {
  input_queue_pointer(&state_of(client)->input, x, y, (buttons & 1) != 0);
}

void vnc_key(rfbBool down, rfbKeySym keysym, rfbClientPtr client) {
  input_queue* input = &state_of(client)->input;
  if (key_is_move_keysym(keysym)) {
    input_queue_move_key(input, down != 0);
  } else if (down) {
    input_queue_key(input, key_code_from_keysym(keysym));
  }
}

// The screen is text and flat colour over a fine wallpaper pattern: every update is sent
// lossless, whatever JPEG quality a client asked for (noVNC asks for one by default). That
// costs bandwidth, which loopback and a local network have.
void vnc_lossless(rfbClientPtr client) {
  client->tightQualityLevel = -1;
  client->turboQualityLevel = -1;
}

bool vnc_poll(vnc_state* s) {
  for (int socket : listener_take_vnc()) rfbNewClient(s->screen, socket);
  rfbProcessEvents(s->screen, 0);
  input_queue_apply(&s->input);
  return true;
}

// The system sleeps in poll on every client's socket and the wake eventfd.
bool vnc_wait(vnc_state* s, uint64_t timeout_ms) {
  std::vector<pollfd> watched{{s->wake, POLLIN, 0}};
  rfbClientIteratorPtr clients = rfbGetClientIterator(s->screen);
  while (rfbClientPtr client = rfbClientIteratorNext(clients)) {
    if (client->sock >= 0) watched.push_back({client->sock, POLLIN, 0});
  }
  rfbReleaseClientIterator(clients);
  bool cut = poll(watched.data(), watched.size(), int(timeout_ms)) > 0;
  if (watched[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] ssize_t taken = read(s->wake, &count, sizeof count);  // empties it
  }
  return cut;
}

// A full counter (it never is) would mean a wake is pending anyway.
void vnc_poke(vnc_state* s) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t given = write(s->wake, &one, sizeof one);
}

void vnc_present(vnc_state* s) {
  s->changed.clear();
  frame_copy_update(&s->shown, host_framebuffer(), &s->changed);
  for (const frame_rect& r : s->changed) {
    rfbMarkRectAsModified(s->screen, int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height));
  }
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
  frame_copy_init(&s->shown, options.width, options.height);
  input_queue_init(&s->input, options.width, options.height);
  screen->frameBuffer = reinterpret_cast<char*>(s->shown.pixels.data());
  screen->screenData = s;
  screen->desktopName = "Tessera";
  screen->alwaysShared = TRUE;
  screen->cursor = nullptr;
  screen->autoPort = FALSE;
  screen->port = 0;
  screen->ipv6port = 0;
  screen->ptrAddEvent = vnc_pointer;
  screen->kbdAddEvent = vnc_key;
  screen->displayHook = vnc_lossless;
  rfbInitServer(screen);
  return screen;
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
  state.screen = vnc_screen(&state, options);
  if (!listener_start(options.vnc_listen, options.vnc_port, WEB_ROOT)) {
    rfbScreenCleanup(state.screen);
    return LIVE_CANNOT_START;
  }
  state.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int status = live_run(options, {vnc_announcement(options), [&] { return vnc_poll(&state); },
                                  [&] { vnc_present(&state); },
                                  [&](uint64_t timeout_ms) { return vnc_wait(&state, timeout_ms); },
                                  [&] { vnc_poke(&state); }, &state.input});
  close(state.wake);
  listener_stop();
  rfbShutdownServer(state.screen, TRUE);
  rfbScreenCleanup(state.screen);
  return status;
}
