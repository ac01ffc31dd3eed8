// Helpers of the decoder-manager setup tests: the fake appliance's setup
// encoders and decoders (tests/fake_appliance/decoder_setup.py, written
// from the wire tables independently of these classes) run from Python,
// and objects read as a container reads a list entry.
// Test thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/decoder/setup_containers.h"

namespace dm_test {

// A Python snippet with decoder_setup imported as ds (and dm, wire, json,
// struct).
inline std::string SetupPython(const std::string& body, const std::string& input = "") {
  return Python("import decoder_setup as ds\n" + body, input);
}
// The lines of a snippet's output, each hexadecimal bytes.
inline std::vector<std::vector<uint8_t>> SetupPythonBodies(const std::string& body) {
  return HexLines(SetupPython(body));
}

// The list body of the kind with the objects (a Python list of dicts), and
// the lie, from the fake's encoder.
inline std::vector<uint8_t> SetupList(const std::string& kind, const std::string& objects,
                                      const std::string& lie = "None") {
  return Unhex(SetupPython("print(ds.list_body('" + kind + "', " + objects + ", " + lie + ").hex())"));
}

// What the fake's decoder reads from a list body: one line of JSON per
// object.
inline std::vector<std::string> DecodeList(const std::string& kind, const std::vector<uint8_t>& body) {
  return SplitLines(SetupPython("for o in ds.parse_list('" + kind +
                                    "', bytes.fromhex(sys.stdin.read())):\n"
                                    "    print(json.dumps(o, sort_keys=True))\n",
                                Hex(body)));
}

// An object read as a container reads a list entry: the two ids first
// (the key i64 for decoders).
template <typename T, typename Key = uint32_t>
std::unique_ptr<T> ReadEntry(const std::vector<uint8_t>& bytes, CRKBuffer& b) {
  am_test::Fill(b, bytes, kDecoderManagerVersion);
  uint32_t system_setup_id = 0;
  Key id = 0;
  b.ReadUInt32(system_setup_id);
  ReadContainerKey(b, id);
  std::unique_ptr<T> object(new T(system_setup_id, id));
  object->SerializeBinary(b, true);
  return object;
}

// The object's list entry as the library writes it (commits).
inline std::vector<uint8_t> EntryOf(CRKObject& object) {
  CRKBuffer out(0);
  WriteObject(out, object);
  return Bytes(out);
}

}  // namespace dm_test
