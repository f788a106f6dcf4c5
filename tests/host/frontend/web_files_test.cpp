/*
 * Checks how web_files_answer turns the text of an HTTP request into a whole response from the
 * files of one folder. Each test gets a fresh temporary folder holding a page and a nested script,
 * with another file placed just outside it. Requests pass through answer(), which completes a
 * request line with a Host header and a blank line. The returned string is then judged by its
 * status line, headers and body.
 */
#include "host/frontend/web_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct WebFiles : ::testing::Test {
  std::filesystem::path root;

  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tessera-web-XXXXXX";
    root = mkdtemp(pattern);
    // The folders must exist before write() runs, since a file stream does not create them.
    std::filesystem::create_directories(root / "lib/@scope");
    write("index.html", "<p>page</p>");
    write("lib/@scope/mod.js", "export {};");
    // A file beside the folder, which no request may reach.
    std::ofstream(root.parent_path() / (root.filename().string() + "-secret")) << "secret";
  }
  void TearDown() override {
    // This file lies beside the root, so remove_all on the root would leave it behind.
    std::filesystem::remove(root.parent_path() / (root.filename().string() + "-secret"));
    std::filesystem::remove_all(root);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
  }
  std::string answer(const std::string& request_line) {
    return web_files_answer(root.string(), request_line + "\r\nHost: localhost\r\n\r\n");
  }
};

std::string status_line(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

TEST_F(WebFiles, ServesFilesWithTheirTypeAndLength) {
  std::string page = answer("GET /index.html HTTP/1.1");
  EXPECT_EQ(status_line(page), "HTTP/1.0 200 OK");
  EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
  // "<p>page</p>" is 3 + 4 + 4 = 11 bytes, which the body check below also counts back from the
  // end.
  EXPECT_NE(page.find("Content-Length: 11\r\n"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 11), "<p>page</p>");

  std::string script = answer("GET /lib/@scope/mod.js HTTP/1.1");
  EXPECT_EQ(status_line(script), "HTTP/1.0 200 OK");
  EXPECT_NE(script.find("Content-Type: text/javascript\r\n"), std::string::npos);
}

TEST_F(WebFiles, RootAndQueriesMeanTheFileItself) {
  // Whole responses are compared, so the headers must agree as well as the body.
  EXPECT_EQ(answer("GET / HTTP/1.1"), answer("GET /index.html HTTP/1.1"));
  EXPECT_EQ(answer("GET /index.html?x=1#top HTTP/1.1"), answer("GET /index.html HTTP/1.1"));
}

TEST_F(WebFiles, CannotLeaveTheFolder) {
  // The path would lead to a file that exists, so a 400 shows it was turned down for its shape and
  // not for being missing.
  std::string response = answer("GET /../" + root.filename().string() + "-secret HTTP/1.1");
  EXPECT_EQ(status_line(response), "HTTP/1.0 400 Bad Request");
  // The requested name contains the same word, so this also fails if the response repeats the
  // path.
  EXPECT_EQ(response.find("secret"), std::string::npos);
}

TEST_F(WebFiles, RefusesWhatIsNotAPlainFileOfTheFolder) {
  const struct {
    const char* request;
    const char* status;
  } cases[] = {
      {"GET /lib/../../x HTTP/1.1", "HTTP/1.0 400 Bad Request"},
      {"GET /%2e%2e/x HTTP/1.1", "HTTP/1.0 400 Bad Request"},
      {"GET index.html HTTP/1.1", "HTTP/1.0 400 Bad Request"},
      {"GET /lib HTTP/1.1", "HTTP/1.0 404 Not Found"},
      {"GET /lib/ HTTP/1.1", "HTTP/1.0 404 Not Found"},
      {"GET /missing.js HTTP/1.1", "HTTP/1.0 404 Not Found"},
      {"POST /index.html HTTP/1.1", "HTTP/1.0 405 Method Not Allowed"},
      {"", "HTTP/1.0 405 Method Not Allowed"},
  };
  // Folders answer 404 with or without a closing slash, and encoded dots are refused like plain
  // ones. The empty row still gets its Host header from answer(), so it arrives as a request with
  // an empty first line.
  for (const auto& c : cases) EXPECT_EQ(status_line(answer(c.request)), c.status) << c.request;
}

}  // namespace
