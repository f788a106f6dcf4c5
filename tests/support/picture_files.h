// Pictures of a failed comparison, for a person to look at: the expected, the actual and the
// difference picture as PNG files in the test's build folder, named after the running test.
#pragma once

#include <cstdint>
#include <string>

// Writes NAME.expected.png, NAME.actual.png and NAME.difference.png (differing pixels opaque red,
// equal ones a dim grey of the expected) for the current test, both pictures width x height with
// stride width. Answers a line for the failure message that names the three files, or says why
// they could not be written.
std::string picture_files_write(const uint32_t* actual, const uint32_t* expected, int width,
                                int height);
