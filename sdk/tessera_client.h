// The client API: what a program running on a Tessera kernel uses to get a window, draw into it,
// show it and receive its key messages. Every call acts for the calling task and must be made
// on the thread the kernel started the program on; on any other thread the calls do nothing
// (a create fails, a wait says the task is ending, the time is 0). A program is a plain function
// (`void entry()`) that the kernel runs as a task of its own; the task ends when the function
// returns or calls client_exit.
//
// Start reading at client_window_create and client_wait.
#pragma once

#include <cstdint>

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
// (the hosted kernel's codes are listed in kernel/keys.h), for an element message the element's
// id and kind, plus the raw 64 bytes.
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

// Ends the calling task at once: the function the program started in does not continue. The
// system then releases every window of the task.
[[noreturn]] void client_exit();
