// Answers one HTTP GET with a file from one folder: the browser page of the VNC front end and the
// noVNC library beside it. Only plain relative paths are served (letters, digits and "._-/@",
// no ".."), so nothing outside the folder can be asked for.
#pragma once

#include <string>

// The whole HTTP response for `request` (the request text up to its empty line): the file with
// its content type, or a 404 / 400 / 405 answer.
std::string web_files_answer(const std::string& root, const std::string& request);
