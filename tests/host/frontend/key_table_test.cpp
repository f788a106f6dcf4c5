/*
 * Checks how keys from the two front ends, X keysyms and SDL key codes, become the kernel's key
 * codes, and which keys count as the move key. Both table tests walk pairs of input and expected
 * code, with KEY_NONE expected for a key that has no code.
 */
#include "host/frontend/key_table.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include "kernel/keys.h"

namespace {

struct key_case {
  // Holds a keysym or an SDL key code, depending on the test.
  uint32_t key;
  uint16_t code;
};

TEST(KeyTable, KeysymsGiveTheirKeyCodes) {
  // 0x1f and 0x7f lie just outside printable ASCII, 0x20 to 0x7e. 0x10061 cut to 16 bits would be
  // 0x61, 'a', so the lookup must compare the whole value.
  const key_case cases[] = {
      {XK_a, 97},
      {XK_A, 65},
      {XK_backslash, KEY_BACKSLASH},
      {XK_space, 32},
      {XK_asciitilde, 126},
      {XK_Return, KEY_ENTER},
      {XK_KP_Enter, KEY_ENTER},
      {XK_BackSpace, KEY_BACKSPACE},
      {XK_Escape, KEY_ESCAPE},
      {XK_Tab, KEY_TAB},
      {XK_Delete, KEY_DELETE},
      {XK_Up, KEY_UP},
      {XK_Down, KEY_DOWN},
      {XK_Left, KEY_LEFT},
      {XK_Right, KEY_RIGHT},
      {XK_Home, KEY_HOME},
      {XK_End, KEY_END},
      {XK_Page_Up, KEY_PAGE_UP},
      {XK_Page_Down, KEY_PAGE_DOWN},
      // keys without a code, and values that only look printable in their low bits
      {XK_F1, KEY_NONE},
      {XK_Shift_L, KEY_NONE},
      {0x1f, KEY_NONE},
      {0x7f, KEY_NONE},
      {0x10061, KEY_NONE},
      {XK_eacute, KEY_NONE},
  };
  for (const key_case& c : cases) EXPECT_EQ(key_code_from_keysym(c.key), c.code) << c.key;
}

// Characters reach the SDL front end as text; its key table covers only the other keys.
TEST(KeyTable, SdlKeysGiveTheirKeyCodes) {
  // SDLK_a equals 97, yet must give KEY_NONE, or a typed letter could count twice, as key and as
  // text.
  const key_case cases[] = {
      {SDLK_RETURN, KEY_ENTER},
      {SDLK_KP_ENTER, KEY_ENTER},
      {SDLK_BACKSPACE, KEY_BACKSPACE},
      {SDLK_ESCAPE, KEY_ESCAPE},
      {SDLK_TAB, KEY_TAB},
      {SDLK_DELETE, KEY_DELETE},
      {SDLK_UP, KEY_UP},
      {SDLK_DOWN, KEY_DOWN},
      {SDLK_LEFT, KEY_LEFT},
      {SDLK_RIGHT, KEY_RIGHT},
      {SDLK_HOME, KEY_HOME},
      {SDLK_END, KEY_END},
      {SDLK_PAGEUP, KEY_PAGE_UP},
      {SDLK_PAGEDOWN, KEY_PAGE_DOWN},
      {SDLK_a, KEY_NONE},
      {SDLK_F1, KEY_NONE},
      {SDLK_LSHIFT, KEY_NONE},
  };
  for (const key_case& c : cases) EXPECT_EQ(key_code_from_sdl(int32_t(c.key)), c.code) << c.key;
}

TEST(KeyTable, AltIsTheMoveKey) {
  EXPECT_TRUE(key_is_move_keysym(XK_Alt_L));
  EXPECT_TRUE(key_is_move_keysym(XK_Alt_R));
  // Control is a modifier too, so matching modifiers in general would fail here.
  EXPECT_FALSE(key_is_move_keysym(XK_Control_L));
  EXPECT_TRUE(key_is_move_sdl(SDLK_LALT));
  EXPECT_TRUE(key_is_move_sdl(SDLK_RALT));
  EXPECT_FALSE(key_is_move_sdl(SDLK_LCTRL));
}

}  // namespace
