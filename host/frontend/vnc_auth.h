// Who may use the VNC front end: the passwords (from files only their owner can read, or the
// environment, never the command line where `ps` shows them), the rule that a listener off
// loopback needs one, and the deferral of addresses that keep giving wrong ones. Start reading
// at vnc_auth_setup; the deferral is vnc_auth_defer_ms and vnc_auth_note.
//
// VNC authentication never sends the password: the server sends a random challenge and the
// viewer answers with it encrypted under the password (DES, whose key holds the first 8
// characters). The session itself is not encrypted.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "host/options.h"

// The environment variable that may hold the full password instead of --vnc-password-file.
constexpr const char* VNC_PASSWORD_VARIABLE = "TESSERA_VNC_PASSWORD";
// A password file holds the password on its first line; anything this long is no password file.
constexpr uint64_t VNC_PASSWORD_FILE_BYTES_MAX = 4096;

struct vnc_auth {
  std::string full;     // controls the desktop; empty: none
  std::string view;     // watches only, input dropped; empty: none
  std::string warning;  // said at every start (off loopback without a password)
  bool required() const { return !full.empty() || !view.empty(); }
};

// Reads the passwords the options name (`environment` is TESSERA_VNC_PASSWORD's value, or null)
// and checks them against the listen address (`loopback`: it is on this machine only). False
// with a one-line reason, which says how to set a password, when the front end must not start.
bool vnc_auth_setup(const host_options& options, bool loopback, const char* environment,
                    vnc_auth* auth, std::string& error);

// Brute force: an address may fail VNC_AUTH_FREE_FAILURES times; from then on each of its
// answers waits before it is checked, VNC_AUTH_DEFER_FIRST_MS and twice as long at every further
// failure, up to VNC_AUTH_DEFER_MAX_MS (below the handshake deadline, so the wait never outlives
// the connection). A right password forgets the address's failures, and so does an hour
// without one. At most VNC_AUTH_ADDRESSES_MAX addresses are remembered: the one that failed
// longest ago makes room.
constexpr uint32_t VNC_AUTH_FREE_FAILURES = 3;
constexpr uint32_t VNC_AUTH_DEFER_FIRST_MS = 1000;
constexpr uint32_t VNC_AUTH_DEFER_MAX_MS = 8000;
constexpr auto VNC_AUTH_FORGET_AFTER = std::chrono::hours(1);
constexpr size_t VNC_AUTH_ADDRESSES_MAX = 1024;

struct vnc_auth_failures {
  struct entry {
    uint32_t count;
    std::chrono::steady_clock::time_point last;
  };
  std::mutex mutex;
  std::map<std::string, entry> by_address;
};

// How long an answer from `address` waits before it is checked.
uint32_t vnc_auth_defer_ms(vnc_auth_failures* failures, const std::string& address,
                           std::chrono::steady_clock::time_point now);
// An answer from `address` was checked: right (`passed`) or wrong.
void vnc_auth_note(vnc_auth_failures* failures, const std::string& address, bool passed,
                   std::chrono::steady_clock::time_point now);
