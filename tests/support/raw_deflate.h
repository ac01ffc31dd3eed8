// Raw deflate (window bits -15) with zlib itself, as the appliance
// compresses message bodies, for tests, fuzz corpora and benchmarks:
//   RawDeflate      the deflated bytes alone;
//   CompressedBody  a compressed body as the wire carries it: the u32
//                   uncompressed length, then the deflated bytes.
// Any thread; header only (zlib is the only dependency).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace test_zlib {

inline std::vector<uint8_t> RawDeflate(const uint8_t* data, size_t size, int level = 6) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(size)));
  zs.next_in = const_cast<uint8_t*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&zs, Z_FINISH);
  out.resize(result == Z_STREAM_END ? zs.total_out : 0);
  deflateEnd(&zs);
  return out;
}
inline std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data, int level = 6) {
  return RawDeflate(data.data(), data.size(), level);
}

inline std::vector<uint8_t> CompressedBody(const std::vector<uint8_t>& body, int level = 6) {
  std::vector<uint8_t> deflated = RawDeflate(body, level);
  std::vector<uint8_t> out(4 + deflated.size());
  uint32_t n = static_cast<uint32_t>(body.size());
  memcpy(out.data(), &n, 4);  // little-endian on every platform this builds for
  memcpy(out.data() + 4, deflated.data(), deflated.size());
  return out;
}

}  // namespace test_zlib
