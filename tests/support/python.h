// Runs a short Python 3 script as a subprocess, for checks against Python's
// standard library (json, datetime, base64). The input text is handed to the
// script on its standard input; its standard output comes back. Bounded by
// the script itself: tests give it finite work.
#pragma once

#include <string>

// False when python3 cannot be run or the script exits with an error.
bool RunPython(const std::string& script, const std::string& input, std::string* output);
