/*
 * Loads a reference script from the source folder, runs it through RunPython and turns failures
 * into test failures, with a helper that splits the output into lines.
 */
#include "support/python_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/python.h"
#include "support/source_dir.h"

std::string RunPythonReference(const std::string& script, const std::string& input) {
  std::string path = TestSourceDir() + "/tests/reference/" + script;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  if (!file || text.str().empty()) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::string output;
  if (!RunPython(text.str(), input, &output)) {
    ADD_FAILURE() << "python3 " << path << " failed";
    return "";
  }
  return output;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A last line without a line end still counts, and a final line end adds no empty entry:
    // "a\n\nb\n" gives "a", "", "b".
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
