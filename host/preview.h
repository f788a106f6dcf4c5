// The interface preview, for people who write interface texts: the window a client of that content
// size would get from the text, drawn into a PNG.
#pragma once

#include <cstdint>

// Compiles the interface text in json_path for a window whose content is width x height, exactly
// as the create hook does for a client, and writes the window (frame, header, elements) to
// png_path at the picture's top-left corner, with its submenu windows to its right; pixels are the
// windows' own values, alpha kept. A text that is no valid interface is drawn as far as it goes.
// Returns 0, or 2 after a one-line message when the file cannot be read, the window cannot be
// made or the PNG cannot be written.
int preview_run(const char* json_path, uint16_t width, uint16_t height, const char* png_path);
