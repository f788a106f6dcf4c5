// Passwords, the listen rule and the deferral of failing addresses: see vnc_auth.h.
#include "host/frontend/vnc_auth.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "hosted/files.h"
#include "hosted/quote.h"

namespace {

// Decides whether the front end may start with the passwords it was given, and how long an address
// that keeps failing must wait. vnc_auth_setup collects the full and view-only passwords, then
// weighs them against the listen address, stopping at the first problem with its reason in
// `error`. Later, a caller asks vnc_auth_defer_ms before it checks an answer and reports the
// outcome to vnc_auth_note. Only the latter changes the table; both hold its mutex, and neither
// sleeps, since the waiting is the caller's.
constexpr const char* VNC_AUTH_HOW =
    "put a password on the first line of a file only you can read (chmod 600) and give "
    "--vnc-password-file FILE, or set TESSERA_VNC_PASSWORD";

// The first line of a private file. Group or others able to read it is refused: they would
// know the password.
bool read_password_file(const std::string& path, std::string* password, std::string& error) {
  std::string name = "password file " + host_quote(path, HOST_QUOTE_PATH_BYTES);
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!host_file_read(path, VNC_PASSWORD_FILE_BYTES_MAX, bytes, reason)) {
    error = name + " " + reason;
    return false;
  }
  struct stat info;
  // Mode 0640 is refused and 0600 passes; a stat that fails is refused as well.
  if (stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    error = name + " can be read by others: make it private with chmod 600";
    return false;
  }
  // Cuts at the first CR or LF, so "abc\r\n" gives "abc". Without either, find_first_of returns
  // npos and substr keeps the whole text.
  std::string text(bytes.begin(), bytes.end());
  *password = text.substr(0, text.find_first_of("\r\n"));
  if (password->empty()) error = name + " has no password on its first line";
  return !password->empty();
}

bool read_full_password(const host_options& options, const char* environment, vnc_auth* auth,
                        std::string& error) {
  if (environment && !options.vnc_password_file.empty()) {
    error = std::string("give the password once: --vnc-password-file or ") + VNC_PASSWORD_VARIABLE +
            ", not both";
    return false;
  }
  // A variable that is set but empty is an error rather than "no password", so a slip in a start
  // script does not quietly drop the password.
  if (environment) {
    auth->full = environment;
    if (auth->full.empty()) error = std::string(VNC_PASSWORD_VARIABLE) + " is set but empty";
    return !auth->full.empty();
  }
  // Naming no file succeeds and leaves `full` empty; whether that is acceptable is settled later
  // in vnc_auth_setup.
  return options.vnc_password_file.empty() ||
         read_password_file(options.vnc_password_file, &auth->full, error);
}

}  // namespace

bool vnc_auth_setup(const host_options& options, bool loopback, const char* environment,
                    vnc_auth* auth, std::string& error) {
  *auth = vnc_auth{};
  if (!read_full_password(options, environment, auth, error)) return false;
  if (!options.vnc_view_password_file.empty() &&
      !read_password_file(options.vnc_view_password_file, &auth->view, error)) {
    return false;
  }
  // With equal passwords, an answer could not tell which of the two kinds of access is meant.
  if (!auth->view.empty() && auth->view == auth->full) {
    error = "the view-only password must differ from the full one";
    return false;
  }
  // A view-only password alone also satisfies this, as required() accepts either one.
  if (loopback || auth->required()) return true;
  std::string where = host_quote(options.vnc_listen) + " port " + std::to_string(options.vnc_port);
  if (!options.vnc_insecure) {
    error = "listening on " + where + " (not loopback) needs a password: " + VNC_AUTH_HOW +
            " (or --vnc-insecure to serve anyone who can reach it)";
    return false;
  }
  auth->warning = "warning: no password on " + where +
                  " (--vnc-insecure): anyone who can reach it controls this desktop";
  return true;
}

uint32_t vnc_auth_defer_ms(vnc_auth_failures* failures, const std::string& address,
                           std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(failures->mutex);
  auto found = failures->by_address.find(address);
  if (found == failures->by_address.end()) return 0;
  const vnc_auth_failures::entry& e = found->second;
  if (now - e.last > VNC_AUTH_FORGET_AFTER || e.count < VNC_AUTH_FREE_FAILURES) return 0;
  // The third failure gives 1000 ms, the fourth 2000, the fifth 4000, and from the sixth on 8000.
  // Capping the doublings at 16 keeps the shift within 32 bits: 1000 << 16 is 65536000.
  uint32_t doublings = std::min<uint32_t>(e.count - VNC_AUTH_FREE_FAILURES, 16);
  return std::min<uint32_t>(VNC_AUTH_DEFER_FIRST_MS << doublings, VNC_AUTH_DEFER_MAX_MS);
}

void vnc_auth_note(vnc_auth_failures* failures, const std::string& address, bool passed,
                   std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(failures->mutex);
  auto& table = failures->by_address;
  if (passed) {
    table.erase(address);
    return;
  }
  auto found = table.find(address);
  // Only a new address needs room; one already in the table is updated in place even when it is
  // full.
  if (found == table.end() && table.size() >= VNC_AUTH_ADDRESSES_MAX) {
    table.erase(std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
      return a.second.last < b.second.last;
    }));
  }
  // A new address gets a zeroed entry here, so its first failure counts as 1.
  vnc_auth_failures::entry& e = table[address];
  // The hour runs from the latest failure: after five failures and a longer pause, the next one
  // counts as the first.
  if (now - e.last > VNC_AUTH_FORGET_AFTER) e.count = 0;
  e.count++;
  e.last = now;
}
