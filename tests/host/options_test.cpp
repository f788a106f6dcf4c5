// The command line: what each option sets, and the one-line reason for each bad one.
#include <gtest/gtest.h>

#include <vector>

#include "host/options.h"

namespace {

// Puts the program's name in front, as argv has it, so callers list only the options. The vector
// is taken by value, which leaves a table row unchanged. No null pointer follows the last
// argument, so the parser must go by the count.
bool parse(std::vector<const char*> arguments, host_options& options, std::string& error) {
  arguments.insert(arguments.begin(), "tessera");
  return host_options_parse(int(arguments.size()), arguments.data(), options, error);
}

TEST(Options, Defaults) {
  host_options o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_EQ(o.frontend, "");
  EXPECT_EQ(o.width, 1024);
  EXPECT_EQ(o.height, 768);
  // A user cannot give -1, as BadCommandLines shows, so it stays distinct from every count that
  // --frames accepts.
  EXPECT_EQ(o.frames, -1);
  // The clock is kept in seconds since midnight; the default is noon, 43200.
  EXPECT_EQ(o.clock, 12u * 3600);
  EXPECT_EQ(o.vnc_listen, "127.0.0.1");
  EXPECT_EQ(o.vnc_port, 5900);
}

// The size, frames, clock, listen address and port given here all differ from the values in
// Defaults, so an option that was accepted but not stored would show.
TEST(Options, EveryOptionSetsItsField) {
  host_options o;
  std::string error;
  ASSERT_TRUE(parse({"--frontend", "headless", "--size", "800x600", "--assets", "art", "--script",
                     "s.txt", "--frames", "12", "--screenshot", "d.png", "--clock", "07:08:09",
                     "--vnc-listen", "0.0.0.0", "--vnc-port", "5901"},
                    o, error))
      << error;
  EXPECT_EQ(o.frontend, "headless");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.assets, "art");
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.screenshot, "d.png");
  // 07:08:09 becomes 25200 + 480 + 9 = 25689 seconds.
  EXPECT_EQ(o.clock, 7u * 3600 + 8 * 60 + 9);
  EXPECT_EQ(o.vnc_listen, "0.0.0.0");
  EXPECT_EQ(o.vnc_port, 5901);
}

// The smaller size applies when --preview comes without --size. Both command lines carry
// --screenshot because a preview is refused without it.
TEST(Options, PreviewDefaultsTo300x200) {
  host_options o;
  std::string error;
  ASSERT_TRUE(parse({"--preview", "w.json", "--screenshot", "w.png"}, o, error)) << error;
  EXPECT_EQ(o.preview, "w.json");
  EXPECT_EQ(o.width, 300);
  EXPECT_EQ(o.height, 200);
  // A size given by the user wins over the preview's own default.
  host_options sized;
  ASSERT_TRUE(
      parse({"--preview", "w.json", "--size", "640x480", "--screenshot", "w.png"}, sized, error));
  EXPECT_EQ(sized.width, 640);
}

TEST(Options, HelpAndVersion) {
  host_options o;
  std::string error;
  ASSERT_TRUE(parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  // A fresh object, so nothing set by the --help parse carries over.
  host_options v;
  ASSERT_TRUE(parse({"--version"}, v, error));
  EXPECT_TRUE(v.version);
}

// Every row must fail with exactly this message, so a change of wording in the parser has to be
// made here too. The sizes 63 and 4097 lie one step outside the range of 64 to 4096, and 65536 one
// step past the last port. The twenty-digit width does not fit in 64 bits and must be refused, not
// wrapped into some smaller number.
TEST(Options, BadCommandLines) {
  struct {
    std::vector<const char*> arguments;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (see tessera --help)"},
      {{"extra"}, "unknown option 'extra' (see tessera --help)"},
      {{"--size"}, "--size needs a value: WxH, each side 64 to 4096"},
      {{"--size", "800"}, "--size needs WxH, each side 64 to 4096, not '800'"},
      {{"--size", "800x"}, "--size needs WxH, each side 64 to 4096, not '800x'"},
      {{"--size", "x600"}, "--size needs WxH, each side 64 to 4096, not 'x600'"},
      {{"--size", "63x600"}, "--size needs WxH, each side 64 to 4096, not '63x600'"},
      {{"--size", "800x4097"}, "--size needs WxH, each side 64 to 4096, not '800x4097'"},
      {{"--size", "-800x600"}, "--size needs WxH, each side 64 to 4096, not '-800x600'"},
      {{"--size", "99999999999999999999x600"},
       "--size needs WxH, each side 64 to 4096, not '99999999999999999999x600'"},
      {{"--frontend", "x11"}, "--frontend needs headless, sdl or vnc, not 'x11'"},
      {{"--frames", "-1"}, "--frames needs a count of iterations, not '-1'"},
      {{"--frames", "1e3"}, "--frames needs a count of iterations, not '1e3'"},
      {{"--clock", "25:00:00"}, "--clock needs HH:MM:SS, not '25:00:00'"},
      {{"--vnc-port", "0"}, "--vnc-port needs a port from 1 to 65535, not '0'"},
      {{"--vnc-port", "65536"}, "--vnc-port needs a port from 1 to 65535, not '65536'"},
      {{"--screenshot", ""}, "--screenshot needs a file name, not ''"},
      // A bad word shows short, its control bytes escaped.
      {{"--\x1b[2J\\-option-with-a-name-far-longer-than-anyone-types"},
       "unknown option '--\\x1B[2J\\x5C-option-with-a-name-far-longer-th...' (see tessera --help)"},
      {{"--frames", "1", "--frames", "2"}, "--frames given twice"},
      {{"--preview", "w.json"}, "--preview needs --screenshot FILE.png"},
      {{"--preview", "w.json", "--screenshot", "w.png", "--script", "s"},
       "--script cannot be used with --preview"},
  };
  // In the long bad word, 40 bytes are shown before the dots, counted before escaping: the escape
  // byte and the backslash each count once though they print as four characters. The backslash is
  // escaped too, so a typed \x1B cannot pass for a real control byte.
  for (const auto& c : cases) {
    host_options o;
    std::string error;
    EXPECT_FALSE(parse(c.arguments, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// Without --http-port the page's port is derived: 5900 gives 5800 and 5901 gives 5801. VNC port
// 100 would give 0, which is no port, so that line is refused until --http-port supplies one. The
// two ports may not be equal either.
TEST(Options, TheBrowserPagesPortIsTheVncPortLess100UnlessGiven) {
  const struct {
    std::vector<const char*> arguments;
    // Zero can mark a refusal because --http-port 0 is itself refused, so no successful parse ends
    // with it.
    uint16_t http_port;  // 0: refused
  } cases[] = {{{}, 5800},
               {{"--vnc-port", "5901"}, 5801},
               {{"--http-port", "6080"}, 6080},
               {{"--vnc-port", "100"}, 0},
               {{"--vnc-port", "100", "--http-port", "8080"}, 8080},
               {{"--vnc-port", "6000", "--http-port", "6000"}, 0},
               {{"--http-port", "0"}, 0}};
  for (const auto& c : cases) {
    host_options o;
    std::string error;
    bool parsed = parse(c.arguments, o, error);
    EXPECT_EQ(parsed, c.http_port != 0) << error;
    // After a failed parse the field is not looked at, since its content then means nothing; 0 is
    // compared with 0.
    EXPECT_EQ(parsed ? o.http_port : 0, c.http_port);
  }
}

// The test creates none of these files, so parsing must store the names without opening them.
// Reading a password file and checking its mode belong to vnc_auth_setup.
TEST(Options, PasswordsAndTlsComeFromFiles) {
  host_options o;
  std::string error;
  ASSERT_TRUE(parse({"--vnc-password-file", "p", "--vnc-view-password-file", "v", "--vnc-insecure",
                     "--tls-cert", "c.pem", "--tls-key", "k.pem"},
                    o, error))
      << error;
  EXPECT_EQ(o.vnc_password_file, "p");
  EXPECT_EQ(o.vnc_view_password_file, "v");
  EXPECT_TRUE(o.vnc_insecure);
  EXPECT_EQ(o.tls_cert, "c.pem");
  EXPECT_EQ(o.tls_key, "k.pem");
  host_options half;
  // A certificate without its key is an error of the whole command line, found only once all the
  // options are known.
  EXPECT_FALSE(parse({"--tls-cert", "c.pem"}, half, error));
  EXPECT_EQ(error, "--tls-cert and --tls-key go together");
  // This is the beginning of --vnc-password-file, so option names must match whole and not by
  // prefix. Other users can often see a process's arguments, which is why a password comes by file
  // or environment.
  EXPECT_FALSE(parse({"--vnc-password", "p"}, half, error)) << "a password on the command line";
}

}  // namespace
