// The client API: what a program running on a Tessera kernel uses to get a window, draw into it,
// show it and receive its key messages. The window, message and time calls act for the calling
// task and must be made on the thread the kernel started the program on; on any other thread
// they do nothing (a create fails, a flush or rename is dropped, a wait says the task is ending,
// the time is 0), except client_exit. The drawing calls only write pixels: any thread may make
// them. A program is a plain function (`void entry()`) that the kernel runs as a task of its own;
// the task ends when the function returns or calls client_exit.
//
// Start reading at client_window_create and client_wait.
#pragma once

#include <cstdint>

#include "kernel/keys.h"  // the key codes, KEY_ESCAPE and the others

// A window as its owner sees it. The pixels are 0xAARRGGBB with straight alpha, row after row,
// `width` pixels per row. The window is always one pixel larger than its content on every side
// (the frame), and width and height always give that full size. With an interface text the
// system has painted the frame, header, controls and elements into the pixels already; without
// one the pixels start fully transparent and the window stays hidden until its first flush.
struct client_window {
  uint32_t* pixels;  // the window's pixel buffer at this task's address; null when not created
  uint16_t width;    // full width in pixels (content width + 2)
  uint16_t height;   // full height in pixels (content height + 2)
  uint64_t id;       // the system's handle of the window; 0 when not created
};

// Message types (byte 24 of the 64-byte message the kernel delivers).
constexpr uint8_t CLIENT_MESSAGE_KEY = 2;      // a key pressed while this task's window was active
constexpr uint8_t CLIENT_MESSAGE_ELEMENT = 3;  // a button, menu option or submenu row was clicked

// The kinds of element an element message names (its element_type).
constexpr uint8_t CLIENT_ELEMENT_BUTTON = 3;          // a "button" with an "id"
constexpr uint8_t CLIENT_ELEMENT_MENU_OPTION = 7;     // a menu bar "option" without "submenu"
constexpr uint8_t CLIENT_ELEMENT_SUBMENU_OPTION = 8;  // a row of a submenu

// A message as client_wait hands it out: the type and, for a key message, its decoded key code
// (the KEY_ constants of kernel/keys.h), for an element message the element's id and kind, plus
// the raw 64 bytes.
struct client_message {
  uint8_t type;          // CLIENT_MESSAGE_KEY, CLIENT_MESSAGE_ELEMENT, or a type not decoded
  uint16_t key;          // the key code of a key message (bytes 25-26, little-endian); 0 otherwise
  int16_t element;       // the "id" of an element message's element (bytes 25-26); 0 otherwise
  uint8_t element_type;  // CLIENT_ELEMENT_... of an element message (byte 27); 0 otherwise
  uint8_t raw[64];       // the message exactly as delivered
};

enum client_wait_result : uint8_t {
  CLIENT_WAIT_TIMEOUT = 0,  // no message arrived within the timeout; *message is untouched
  CLIENT_WAIT_MESSAGE = 1,  // *message holds the next message of the task's mailbox
  CLIENT_WAIT_ENDING = 2,   // the system asked the task to end (its close control): return soon
};

constexpr uint64_t CLIENT_WAIT_FOREVER = UINT64_MAX;  // timeout for a wait without deadline
constexpr uint64_t CLIENT_NAME_CAPACITY = 32;         // the system keeps at most 32 name bytes

// Creates a window of `width` x `height` content pixels, centred on the screen, owned by the
// calling task and made the active window (keys go to it). `interface_text` is an interface
// description (a JSON object with the keys "header", "management", "label", "button", "menu";
// see docs/client-api.md), or null for a plain window. With a text (anything but blanks) the
// system draws the frame and the elements and shows the window at once; a plain window starts
// fully transparent and stays hidden until client_window_flush. The text is copied: the
// caller's string is not changed. Returns false, with *window zeroed, when the system has no
// room for another window.
bool client_window_create(client_window* window, uint16_t width, uint16_t height,
                          const char* interface_text);

// Asks the system to repaint the window from its pixels; the first flush of a hidden new window
// shows it. A flush of a minimized window is ignored (it stays minimized).
void client_window_flush(const client_window* window);

// Gives a window with an interface a new name: the header shows it (shortened when it does not
// fit) and so does the window's taskbar entry. Names longer than CLIENT_NAME_CAPACITY bytes are
// cut. A window created without an interface text keeps its (empty) name. The header reaches the
// screen with the next flush.
void client_window_rename(const client_window* window, const char* name, uint64_t length);

// Waits for the next message of the calling task's mailbox, at most `timeout_ms` milliseconds
// of the kernel's time (CLIENT_WAIT_FOREVER: no deadline; 0: only a look). Messages arrive in
// the order they were sent; a mailbox that is full loses the newest message, never an older one.
// Once the task has been asked to end, every wait returns CLIENT_WAIT_ENDING at once.
client_wait_result client_wait(client_message* message, uint64_t timeout_ms);

// Starts the program registered under `name` (a zero-terminated name, such as "gradient") as a
// task of its own. Returns the new task's id, or 0 when the kernel knows no program of that name.
uint64_t client_exec(const char* name);

// The kernel's time in milliseconds since it started. On the hosted kernel's virtual time (the
// headless front end) it advances by 1 per main-loop iteration, so timeouts stay reproducible.
uint64_t client_time_ms();

// Drawing into a window, for any of the program's threads (these calls only write pixels). The
// coordinates are the content's: (0, 0) is the first pixel inside the frame, window pixel (1, 1);
// -1 reaches the frame. Everything is clipped to the window, frame included. Only characters 32
// to 126 have glyphs. The drawing shows with the next client_window_flush.
constexpr uint8_t CLIENT_FONT_FIXED = 0;     // 8 x 16 pixels per character
constexpr uint8_t CLIENT_FONT_DEFAULT = 1;   // proportional: the font of headers and elements
constexpr uint32_t CLIENT_TEXT_HEIGHT = 16;  // rows of every text, either font
constexpr uint32_t CLIENT_COLOR_INTERIOR = 0xFF202020;  // a window's interior, under the elements
constexpr uint32_t CLIENT_COLOR_TEXT = 0xFFF0F0F0;      // the system's text colour
constexpr uint64_t CLIENT_LABEL_CAPACITY = 224;         // the system keeps at most 224 label bytes

// Stores `color` (not blended) into the content rectangle at (x, y) of width x height.
void client_fill(const client_window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t color);

// The width in pixels of `length` bytes of `text`: 8 per character in CLIENT_FONT_FIXED; in
// CLIENT_FONT_DEFAULT the sum of the characters' widths, or 0 when any byte has no glyph.
uint64_t client_text_width(uint8_t font, const char* text, uint64_t length);

// Draws one line of text with its top left corner at content (x, y), its glyphs blended over the
// pixels in `color`; the part outside the window is cut off. Returns client_text_width (0: a
// CLIENT_FONT_DEFAULT text with a byte without glyph, nothing drawn). In CLIENT_FONT_FIXED a byte
// without glyph is a blank cell.
uint64_t client_text_draw(const client_window* window, int32_t x, int32_t y, uint8_t font,
                          const char* text, uint64_t length, uint32_t color);

// Gives a label a new text. The system draws a window's labels once, at creation; this draws the
// label again the same way. Pass the label's "x", "y", "width" and "height" as the interface text
// gives them (negative values anchor to the right or bottom edge the same way; a key left out is
// 0): the rectangle, and the text's 16 rows where they stand out of it, are filled with
// CLIENT_COLOR_INTERIOR, then the text, shortened at its end to the width and centred on the
// height, is drawn in CLIENT_COLOR_TEXT with CLIENT_FONT_DEFAULT. Made for labels on the
// interior: one over the frame, header or menu bar gets the interior colour there. At most
// CLIENT_LABEL_CAPACITY bytes are used; like the system, a text whose 16 rows or whole width
// leave the window is not drawn.
void client_label_set(const client_window* window, int16_t x, int16_t y, uint16_t width,
                      uint16_t height, const char* text, uint64_t length);

// Ends the calling task at once: the function the program started in does not continue. The
// system then releases every window of the task. The one call that must not be made on another
// thread: it cannot return, and there it ends the whole process.
[[noreturn]] void client_exit();
