// Helpers of the appliance-manager tests: the fake appliance's encoders and
// decoders (tests/fake_appliance/appliance_manager.py, written from the wire
// tables independently of these classes) run from Python, hexadecimal text,
// and the JSON form of an object.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "support/python.h"
#include "support/source_dir.h"

namespace am_test {

inline std::string Hex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}
inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }
inline std::string BodyHex(const CRKBuffer& b) { return Hex(b.GetData(), b.GetLength()); }

inline std::vector<uint8_t> Unhex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs a Python snippet with the fake appliance's modules importable (as am,
// wire) and json, struct, base64 imported; the input arrives on standard
// input. Returns its standard output without the last line end.
inline std::string Python(const std::string& body, const std::string& input = "") {
  std::string script = "import sys, json, struct, base64\nsys.dont_write_bytecode = True\nsys.path.insert(0, " +
                       std::string("'") + TestSourceDir() + "/tests/fake_appliance')\n" +
                       "import appliance_manager as am\nimport wire\n" + body;
  std::string out;
  if (!RunPython(script, input, &out)) {
    ADD_FAILURE() << "python failed:\n" << body;
    return "";
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The object's parameter form under the mask, as JSON text.
inline std::string ToJson(CRKObject& object, uint64_t mask) {
  CParameters p(object.GetTypeName(), mask);
  WriteObjectParameters(p, object);
  std::string text;
  EXPECT_TRUE(p.ToJson(text));
  return text;
}

inline bool FromJson(CRKObject& object, const std::string& text) {
  CParameters p("", CParameters::kAllFields);
  if (!p.FromJson(text)) return false;
  ReadObjectParameters(p, object);
  return true;
}

// A scratch buffer holding the bytes, cursor at the start, with a version.
inline void Fill(CRKBuffer& b, const std::vector<uint8_t>& bytes, uint32_t version) {
  uint8_t* body = b.Allocate(static_cast<uint32_t>(bytes.size()), true);
  if (!bytes.empty()) memcpy(body, bytes.data(), bytes.size());
  b.SetVersion(version);
  b.Rewind();
}

}  // namespace am_test
