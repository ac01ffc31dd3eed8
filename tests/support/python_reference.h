// Runs one of the Python reference scripts of tests/reference, which are
// written from the record and code tables independently of the C++ code,
// through RunPython (support/python.h): the input goes to the script's
// standard input, its standard output comes back. A failure to run it fails
// the calling test and returns "".
// Application thread of the test only.
#pragma once

#include <string>
#include <vector>

std::string RunPythonReference(const std::string& script, const std::string& input);

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
