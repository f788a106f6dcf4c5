// The live front ends' keys in terms of kernel/keys.h. A character key gives the ASCII code of the
// character it types (SDL reports those as text, VNC as the Latin-1 keysym of the same value);
// the other keys are looked up here. The move key of both front ends is Alt, left or right.
#pragma once

#include <cstdint>

// An SDL key (SDL_Keycode) that types no character: its key code, or KEY_NONE.
uint16_t key_code_from_sdl(int32_t sdl_key);
bool key_is_move_sdl(int32_t sdl_key);

// A VNC client's X keysym: its key code, or KEY_NONE.
uint16_t key_code_from_keysym(uint32_t keysym);
bool key_is_move_keysym(uint32_t keysym);
