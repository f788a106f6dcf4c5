// Static files over HTTP for the browser page: see web_files.h.
#include "host/frontend/web_files.h"

#include <sstream>
#include <vector>

#include "hosted/files.h"

namespace {

struct content_type {
  const char* extension;
  const char* type;
};

// The page and the noVNC library are HTML and JavaScript only. Module scripts must come as
// JavaScript, or the browser refuses to run them.
constexpr content_type CONTENT_TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
};

std::string type_for(const std::string& path) {
  for (const content_type& entry : CONTENT_TYPES) {
    std::string extension = entry.extension;
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

std::string response(const char* status, const std::string& type, const std::string& body) {
  std::ostringstream out;
  out << "HTTP/1.0 " << status << "\r\nContent-Type: " << type
      << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n\r\n"
      << body;
  return out.str();
}

std::string failure(const char* status) {
  return response(status, "text/plain", status);
}

bool path_is_plain(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return false;
  for (char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-' || c == '/' || c == '@';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string web_files_answer(const std::string& root, const std::string& request) {
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  if (method != "GET") return failure("405 Method Not Allowed");
  std::string path = target.substr(0, target.find_first_of("?#"));
  if (path == "/") path = "/index.html";
  if (!path_is_plain(path)) return failure("400 Bad Request");
  // Only regular files are served: folders open like files on Linux.
  std::vector<uint8_t> body;
  std::string reason;
  if (!host_file_read(root + path, HOST_WEB_FILE_BYTES_MAX, body, reason)) {
    return failure("404 Not Found");
  }
  return response("200 OK", type_for(path), std::string(body.begin(), body.end()));
}
