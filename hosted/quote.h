// Words of outside input (a command line, a script, a path) as error messages show them: a bad
// word may be long or hold control bytes that would garble a terminal, so only its start is
// shown, with every byte outside printable ASCII (and the backslash) escaped as \xHH.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t HOST_QUOTE_WORD_BYTES = 40;   // of a bad word: an option, a command, a value
constexpr size_t HOST_QUOTE_PATH_BYTES = 200;  // of a file's path

// At most `limit` bytes of `word`, escaped, followed by "..." when it was longer.
std::string host_quote(const std::string& word, size_t limit = HOST_QUOTE_WORD_BYTES);
