// Runs a command line through the shell for tests that check against an
// independent tool (Python's standard library, xmllint): feeds input to its
// standard input, returns its standard output and exit status. Only for
// fixed command lines written by the tests.
#pragma once

#include <string>

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command, const std::string& input = std::string());
