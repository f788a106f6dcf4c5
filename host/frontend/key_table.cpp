// Key tables of the SDL and VNC front ends: see key_table.h.
#include "host/frontend/key_table.h"

#include <SDL_keycode.h>
#include <rfb/keysym.h>

#include "kernel/keys.h"

namespace {

struct key_pair {
  uint32_t key;
  uint16_t code;
};

// Several keys may share one code, as Return and the keypad's Enter do here.
constexpr key_pair SDL_KEYS[] = {
    {SDLK_BACKSPACE, KEY_BACKSPACE},
    {SDLK_TAB, KEY_TAB},
    {SDLK_RETURN, KEY_ENTER},
    {SDLK_KP_ENTER, KEY_ENTER},
    {SDLK_ESCAPE, KEY_ESCAPE},
    {SDLK_DELETE, KEY_DELETE},
    {SDLK_UP, KEY_UP},
    {SDLK_DOWN, KEY_DOWN},
    {SDLK_LEFT, KEY_LEFT},
    {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_HOME, KEY_HOME},
    {SDLK_END, KEY_END},
    {SDLK_PAGEUP, KEY_PAGE_UP},
    {SDLK_PAGEDOWN, KEY_PAGE_DOWN},
};

constexpr key_pair KEYSYM_KEYS[] = {
    {XK_BackSpace, KEY_BACKSPACE},
    {XK_Tab, KEY_TAB},
    {XK_Return, KEY_ENTER},
    {XK_KP_Enter, KEY_ENTER},
    {XK_Escape, KEY_ESCAPE},
    {XK_Delete, KEY_DELETE},
    {XK_Up, KEY_UP},
    {XK_Down, KEY_DOWN},
    {XK_Left, KEY_LEFT},
    {XK_Right, KEY_RIGHT},
    {XK_Home, KEY_HOME},
    {XK_End, KEY_END},
    {XK_Page_Up, KEY_PAGE_UP},
    {XK_Page_Down, KEY_PAGE_DOWN},
};

// A linear search over a table whose length is taken from its type, so a row can be added without
// touching a count. The first match wins.
template <size_t N>
uint16_t find(const key_pair (&table)[N], uint32_t key) {
  for (const key_pair& pair : table) {
    if (pair.key == key) return pair.code;
  }
  return KEY_NONE;
}

}  // namespace

uint16_t key_code_from_sdl(int32_t sdl_key) {
  return find(SDL_KEYS, uint32_t(sdl_key));
}

// Alt has no row in SDL_KEYS, so key_code_from_sdl gives KEY_NONE for it and only this test
// recognises it.
bool key_is_move_sdl(int32_t sdl_key) {
  return sdl_key == SDLK_LALT || sdl_key == SDLK_RALT;
}

// Keysyms 0x20 to 0x7e are the ASCII characters themselves.
uint16_t key_code_from_keysym(uint32_t keysym) {
  // Keysym 0x61, the letter a, comes back as 0x61. The named keys in KEYSYM_KEYS lie from 0xff08
  // up, clear of this range, while a Latin-1 letter such as 0xe9 reaches the table, has no row and
  // gives KEY_NONE.
  if (keysym >= KEY_PRINTABLE_FIRST && keysym <= KEY_PRINTABLE_LAST) return uint16_t(keysym);
  return find(KEYSYM_KEYS, keysym);
}

bool key_is_move_keysym(uint32_t keysym) {
  return keysym == XK_Alt_L || keysym == XK_Alt_R;
}
