// The command line of tessera, read through a table of options (options.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "script/script.h"  // HOST_FRAMES_MAX, shared with scripts' frames lines

constexpr uint16_t HOST_SIZE_MIN = 64;  // each side, in pixels
constexpr uint16_t HOST_SIZE_MAX = 4096;
constexpr uint16_t HOST_PREVIEW_WIDTH = 300;
constexpr uint16_t HOST_PREVIEW_HEIGHT = 200;
// The browser page's default port is this far below the VNC port: 5800 beside 5900.
constexpr uint16_t HOST_HTTP_PORT_BELOW_VNC = 100;

struct host_options {
  bool help = false;
  bool version = false;
  std::string frontend;  // empty: the default front end
  uint16_t width = 1024;
  uint16_t height = 768;
  bool size_given = false;
  std::string assets;      // empty: the built-in assets
  std::string script;      // empty: none
  int64_t frames = -1;     // -1: not given
  std::string screenshot;  // empty: none
  uint32_t clock = 12 * 3600;
  std::string vnc_listen = "127.0.0.1";
  uint16_t vnc_port = 5900;
  uint16_t http_port = 0;              // the browser page; 0 until parsed: the VNC port - 100
  std::string vnc_password_file;       // empty: none (or TESSERA_VNC_PASSWORD)
  std::string vnc_view_password_file;  // empty: no view-only password
  bool vnc_insecure = false;           // off loopback without a password, knowingly
  std::string tls_cert;                // with tls_key: the browser page over https and wss
  std::string tls_key;
  std::string preview;  // the interface text to preview, empty: none
};

extern const char HOST_USAGE[];

// Fills `options` from argv; on a bad command line returns false and puts a one-line reason
// (without the program name) in `error`.
bool host_options_parse(int argc, const char* const* argv, host_options& options,
                        std::string& error);
