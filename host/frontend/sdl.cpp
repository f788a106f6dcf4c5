// The SDL front end: the screen in a window of the host's display, mouse and keys into the
// kernel's input fields. Start reading at sdl_run.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/frontend/frame_diff.h"
#include "host/frontend/input_queue.h"
#include "host/frontend/key_table.h"
#include "host/frontend/live.h"
#include "hosted/kernel.h"
#include "kernel/keys.h"

namespace {

// The frame goes to the window's own surface, which SDL shows through the display's shared
// memory: only the rectangles that changed are copied and sent, with no renderer in between.
struct sdl_state {
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // the shown copy's pixels, as SDL sees them
  frame_copy shown;
  std::vector<frame_rect> changed;
  std::vector<SDL_Rect> rects;
  input_queue input;
};

// The program ends on Ctrl-C through its own handler, not through SDL's. Without a display SDL
// falls back to drivers that show nothing (offscreen, dummy): those count as no display.
bool sdl_start_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  std::string driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetError("no display to show a window on (only SDL's %s driver)", driver.c_str());
  return false;
}

bool sdl_open(sdl_state* s, int width, int height) {
  frame_copy_init(&s->shown, uint32_t(width), uint32_t(height));
  s->window =
      SDL_CreateWindow("Tessera", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (s->window && SDL_GetWindowSurface(s->window)) {
    s->frame =
        SDL_CreateRGBSurfaceWithFormatFrom(s->shown.pixels.data(), width, height, 32,
                                           width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  }
  if (!s->frame) {
    std::fprintf(stderr, "tessera: SDL cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  // Alpha is the core's business: the window shows the colours as they are.
  SDL_SetSurfaceBlendMode(s->frame, SDL_BLENDMODE_NONE);
  // The core draws its own cursor.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  input_queue_init(&s->input, uint16_t(width), uint16_t(height));
  return true;
}

void sdl_close(sdl_state* s) {
  if (s->frame) SDL_FreeSurface(s->frame);
  if (s->window) SDL_DestroyWindow(s->window);
  SDL_Quit();
}

// Characters come as text, already shifted and laid out; other keys by their key code.
void sdl_text(input_queue* input, const char* text) {
  for (; *text; text++) {
    uint8_t c = uint8_t(*text);
    if (key_is_printable(c)) input_queue_key(input, c);
  }
}

void sdl_key(input_queue* input, const SDL_KeyboardEvent& key) {
  if (key_is_move_sdl(key.keysym.sym)) {
    input_queue_move_key(input, key.type == SDL_KEYDOWN);
  } else if (key.type == SDL_KEYDOWN) {
    input_queue_key(input, key_code_from_sdl(key.keysym.sym));
  }
}

// Copies the rectangles of the shown frame to the window surface and sends them to the display;
// none: the whole window (it was uncovered). The surface is asked for each time, as SDL makes a
// new one when the window changed.
void sdl_show(sdl_state* s, const std::vector<SDL_Rect>& rects) {
  SDL_Surface* surface = SDL_GetWindowSurface(s->window);
  if (!surface) return;
  if (rects.empty()) {
    SDL_BlitSurface(s->frame, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(s->window);
    return;
  }
  for (SDL_Rect rect : rects) SDL_BlitSurface(s->frame, &rect, surface, &rect);
  SDL_UpdateWindowSurfaceRects(s->window, rects.data(), int(rects.size()));
}

// Returns false when the window was closed. Input goes through the queue, which hands it to
// the core at the pace the core samples it.
bool sdl_poll(sdl_state* s) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEMOTION:
        input_queue_pointer(&s->input, event.motion.x, event.motion.y,
                            (event.motion.state & SDL_BUTTON_LMASK) != 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        input_queue_pointer(&s->input, event.button.x, event.button.y,
                            event.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        sdl_key(&s->input, event.key);
        break;
      case SDL_TEXTINPUT:
        sdl_text(&s->input, event.text.text);
        break;
      case SDL_WINDOWEVENT:
        // Uncovered, or given another size by the window manager (SDL then makes a new
        // surface): the whole frame again.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          sdl_show(s, {});
        }
        break;
    }
  }
  input_queue_apply(&s->input);
  return true;
}

// The system sleeps in SDL's own wait for events, which an event pushed from another thread
// cuts short.
bool sdl_wait(uint64_t timeout_ms) {
  return SDL_WaitEventTimeout(nullptr, int(timeout_ms)) == 1;
}

void sdl_poke() {
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

// Only the areas that changed since the last frame shown reach the display.
void sdl_present(sdl_state* s, const frame_rect& flushed) {
  s->changed.clear();
  frame_copy_update(&s->shown, host_framebuffer(), flushed, &s->changed);
  if (s->changed.empty()) return;
  s->rects.clear();
  for (const frame_rect& r : s->changed) {
    s->rects.push_back({int(r.x), int(r.y), int(r.width), int(r.height)});
  }
  sdl_show(s, s->rects);
}

}  // namespace

bool sdl_display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  if (!sdl_start_video()) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

int sdl_run(const host_options& options) {
  if (!sdl_start_video()) {
    std::fprintf(stderr, "tessera: SDL cannot open the display: %s\n", SDL_GetError());
    return LIVE_CANNOT_START;
  }
  sdl_state state;
  if (!sdl_open(&state, options.width, options.height)) {
    sdl_close(&state);
    return LIVE_CANNOT_START;
  }
  std::string announcement = "sdl front end, a " + std::to_string(options.width) + "x" +
                             std::to_string(options.height) +
                             " window; Alt + drag moves a window; close the window or press "
                             "Ctrl-C to end";
  int status = live_run(options, {announcement, [&] { return sdl_poll(&state); },
                                  [&](const frame_rect& flushed) { sdl_present(&state, flushed); },
                                  sdl_wait, sdl_poke, &state.input});
  sdl_close(&state);
  return status;
}

int live_run_default(const host_options& options) {
  return sdl_display_available() ? sdl_run(options) : vnc_run(options);
}
