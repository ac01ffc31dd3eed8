/*
 * Writes, rewinds and reads back message buffers, and compares their raw bytes, length, capacity
 * and failed mark with worked values. The tests build their own buffers and share no state.
 * Compressed cases go through SetCompressedBody, which lays out a declared length and a raw
 * deflate stream, and then through Decompress, whose result, flag and bytes are checked. Where the
 * trace text matters, a TraceCapture must be alive before Decompress runs, and it is searched
 * afterwards. The private growth step is read through CRKBufferTestPeer.
 */
#include "foundation/buffer.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/buffer_test_peer.h"
#include "support/raw_deflate.h"
#include "support/trace_capture.h"

namespace {

using test_zlib::RawDeflate;

// A compressed body as the wire carries it: declared length, raw deflate.
void SetCompressedBody(CRKBuffer& b, uint32_t declared, const std::vector<uint8_t>& deflated) {
  // Puts the length back to 0 and the cursor at the body start, so the finished body is exactly 4
  // + deflated.size() bytes.
  b.Allocate(0, false);
  b.WriteUInt32(declared);
  b.WriteBytes(deflated.data(), deflated.size());
  // Without the flag Decompress would take the body for a plain one and return true without
  // inflating.
  b.SetCompressed(true);
}

TEST(Buffer, InitialCapacityAndGrowth) {
  EXPECT_EQ(CRKBuffer(0).GetCapacity(), 128u);
  EXPECT_EQ(CRKBuffer(1024).GetCapacity(), 1024u);
  CRKBuffer b(1024);
  // The two writes use different stretches of this vector: 1025 bytes and then 64512, which
  // together end at 65537.
  std::vector<uint8_t> bytes(65537, 0x5A);
  // Ends one byte past the 1024 bytes of room, so MakeRoom has to take its slow path. The second
  // write ends at 65537, one past 64 KiB, and forces growth again.
  b.WriteBytes(bytes.data(), 1025);
  EXPECT_EQ(b.GetCapacity(), 32768u);
  EXPECT_EQ(b.GetLength(), 1025u);
  b.WriteBytes(bytes.data(), 65537 - 1025);
  EXPECT_EQ(b.GetCapacity(), 131072u);
  EXPECT_EQ(CRKBufferTestPeer::GetGrowthStep(b), 65536u);
  EXPECT_EQ(b.GetLength(), 65537u);
  EXPECT_EQ(b.GetTotalLength(), 65537u + 48u);
  EXPECT_FALSE(b.HasFailed());
}

TEST(Buffer, GrowthStepNeverWraps) {
  CRKBuffer b(0);
  // A write whose end lies beyond what 32 bits can hold is refused whole.
  b.SetPosition(0xFFFFFFF0u);
  // The end would be 0xFFFFFFF0 + 8 = 0xFFFFFFF8. That fits 32 bits by itself but not together
  // with the 48-byte header, since kMaxCapacity is 0xFFFFFFCF.
  b.WriteUInt64(1);
  EXPECT_TRUE(b.HasFailed());
  EXPECT_EQ(b.GetLength(), 0u);
  EXPECT_EQ(b.GetCapacity(), 128u);
  // Many doublings keep the step at or below its ceiling.
  CRKBuffer c(0);
  uint32_t previous = 0;
  // Nine rounds, from 64 KiB to 16 MiB. The byte goes to offset need, so need + 1 bytes of room
  // are required, which is why the capacity must be strictly greater. The growth step may stay or
  // rise between rounds but not fall.
  for (uint32_t need = 1u << 16; need <= (1u << 24); need <<= 1) {
    c.SetPosition(need);
    c.WriteUInt8(1);
    ASSERT_FALSE(c.HasFailed());
    EXPECT_GT(c.GetCapacity(), need);
    EXPECT_GE(CRKBufferTestPeer::GetGrowthStep(c), previous);
    previous = CRKBufferTestPeer::GetGrowthStep(c);
  }
}

TEST(Buffer, LittleEndianEncodings) {
  CRKBuffer b(0);
  b.WriteUInt16(0x1234).WriteUInt32(0xA1B2C3D4u).WriteUInt64(0x0102030405060708ull).WriteInt16(-2).WriteBool(true);
  // 2 + 4 + 8 + 2 + 1 = 17 bytes with no padding between the fields. The signed -2 is 0xFFFE and
  // so appears as FE FF. The 32-bit and 64-bit writers copy the value as it lies in memory, so
  // these bytes also depend on a little-endian host.
  const uint8_t expected[] = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 8, 7, 6, 5, 4, 3, 2, 1, 0xFE, 0xFF, 1};
  ASSERT_EQ(b.GetLength(), sizeof(expected));
  EXPECT_EQ(0, memcmp(b.GetData(), expected, sizeof(expected)));
  b.Rewind();
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
  int16_t i16;
  bool flag;
  b.ReadUInt16(u16).ReadUInt32(u32).ReadUInt64(u64).ReadInt16(i16).ReadBool(flag);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0xA1B2C3D4u);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(i16, -2);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(b.HasFailed());
}

TEST(Buffer, BoolReadsTrueOnlyForOne) {
  CRKBuffer b(0);
  b.WriteUInt8(2).WriteUInt8(1).WriteUInt8(0);
  b.Rewind();
  // Each variable starts as the opposite of what it should become, so a read that stored nothing
  // would be noticed.
  bool v0 = true, v1 = false, v2 = true;
  b.ReadBool(v0).ReadBool(v1).ReadBool(v2);
  EXPECT_FALSE(v0);
  EXPECT_TRUE(v1);
  EXPECT_FALSE(v2);
}

TEST(Buffer, TextsAndVectors) {
  CRKBuffer b(0);
  // An empty text is only its four-byte count of zero, with no terminator after it.
  b.WriteCString("");
  EXPECT_EQ(b.GetLength(), 4u);
  EXPECT_EQ(0, memcmp(b.GetData(), "\0\0\0\0", 4));
  // The null text must leave a readable count behind: the last ReadString below expects an empty
  // string and no failed mark.
  b.WriteString("abc").WriteVector({1, 2, 3, 4}).WriteCString(nullptr);
  b.Rewind();
  std::string empty = "x", abc;
  std::vector<uint8_t> v;
  std::string none = "y";
  b.ReadString(empty).ReadString(abc).ReadVector(v).ReadString(none);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(abc, "abc");
  EXPECT_EQ(v, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(none, "");
  EXPECT_FALSE(b.HasFailed());
}

TEST(Buffer, SetPositionPatchesACount) {
  CRKBuffer b(0);
  uint32_t at = b.GetPosition();
  // Holds the place of a count that is known only after the items are written.
  b.WriteUInt32(0);
  for (uint32_t i = 0; i < 3; ++i) b.WriteUInt32(i);
  uint32_t end = b.SetPosition(at);
  // One count and three items of four bytes each make 16. SetPosition hands back the old cursor,
  // which is kept so that appending could go on from there.
  EXPECT_EQ(end, 16u);
  b.WriteUInt32(3);
  // The patch moved the cursor from 0 to 4. The length stays 16, because MakeRoom raises the
  // length but does not lower it when a write ends inside the body.
  EXPECT_EQ(b.SetPosition(end), 4u);
  EXPECT_EQ(b.GetLength(), 16u);
  b.Rewind();
  uint32_t count;
  b.ReadUInt32(count);
  EXPECT_EQ(count, 3u);
}

TEST(Buffer, ReadsPastTheBodyYieldZerosAndMarkFailure) {
  CRKBuffer b(0);
  b.WriteUInt16(0xBEEF);
  // Bytes beyond the payload but inside the block must never be read.
  memset(b.GetData() + 2, 0xEE, b.GetCapacity() - 2);
  b.Rewind();
  uint32_t u32 = 7;
  // Asks for four bytes where the body has two. Were the read checked against the capacity instead
  // of the length, it would return the 0xEE filling.
  b.ReadUInt32(u32);
  EXPECT_EQ(u32, 0u);
  EXPECT_TRUE(b.HasFailed());
  uint16_t u16 = 7;
  // Two bytes would fit the body, yet zero is expected. ReadRaw does not look at the failed mark,
  // so the earlier failed read must leave fewer than two bytes ahead of the cursor.
  b.ReadUInt16(u16);
  EXPECT_EQ(u16, 0u);
  b.Rewind();
  EXPECT_FALSE(b.HasFailed());
  b.ReadUInt16(u16);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_FALSE(b.HasFailed());
}

TEST(Buffer, OversizedCountsAllocateNothing) {
  // Four bytes follow the count, so 5 is the smallest count that is too large. The other two are
  // the largest signed and unsigned 32-bit values, where careless arithmetic on the count would go
  // wrong.
  for (uint32_t count : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    CRKBuffer b(0);
    b.WriteUInt32(count).WriteUInt32(0x61616161);
    b.Rewind();
    std::string text = "keep";
    b.ReadString(text);
    EXPECT_TRUE(b.HasFailed()) << count;
    EXPECT_TRUE(text.empty());
    // A string that had reserved room for the count before checking it would show a far larger
    // capacity here.
    EXPECT_EQ(text.capacity() < 64, true);
    b.Rewind();
    std::vector<uint8_t> v(3);
    b.ReadVector(v);
    EXPECT_TRUE(b.HasFailed());
    EXPECT_TRUE(v.empty());
    // After a failed count every further read yields zeros.
    uint32_t after = 1;
    // The four 0x61 bytes are still in the block, but a count that failed must not let them be
    // read as the next field.
    b.ReadUInt32(after);
    EXPECT_EQ(after, 0u);
  }
}

TEST(Buffer, TextFieldIsAlwaysTerminated) {
  CRKBuffer b(0);
  b.WriteString("abcdefgh").WriteString("xy").WriteUInt8(9);
  b.Rewind();
  char field[5];
  char small[8];
  uint8_t tail = 0;
  // The five-byte field keeps "abcd" and its zero. The remaining "efgh" must still be skipped, or
  // the next count would be read from the middle of the text; the 9 arriving in tail shows that
  // the cursor stayed in step.
  b.ReadTextField(field, sizeof(field)).ReadTextField(small, sizeof(small)).ReadUInt8(tail);
  EXPECT_STREQ(field, "abcd");
  EXPECT_STREQ(small, "xy");
  EXPECT_EQ(tail, 9);
  EXPECT_FALSE(b.HasFailed());
}

TEST(Buffer, AllocateAndAssign) {
  CRKBuffer a(0);
  a.SetVersion(0x0100000A);
  a.SetSessionId(77);
  uint8_t* body = a.Allocate(300, true);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(a.GetLength(), 300u);
  // 300 is above the growth step of 128, so the capacity is the requested size itself.
  EXPECT_EQ(a.GetCapacity(), 300u);
  for (int i = 0; i < 300; ++i) body[i] = static_cast<uint8_t>(i);
  CRKBuffer c(0);
  c.SetSessionId(5);
  // Assignment takes over the body, its length and the version, while the session id 5 of the
  // target has to survive.
  c = a;
  EXPECT_EQ(c.GetLength(), 300u);
  EXPECT_EQ(c.GetVersion(), 0x0100000Au);
  EXPECT_EQ(c.GetSessionId(), 5u);  // other header words stay
  EXPECT_EQ(0, memcmp(c.GetData(), a.GetData(), 300));
  EXPECT_EQ(c.GetPosition(), 0u);
  CRKBuffer& same = c;
  c = same;  // assigning a buffer to itself changes nothing
  EXPECT_EQ(c.GetLength(), 300u);
  // Also gives up room: the capacity goes from 300 down to 128. The earlier body pointer is not
  // used after this call, because Allocate may have replaced the block.
  uint8_t* small = a.Allocate(10, false);
  EXPECT_EQ(small, a.GetData());
  EXPECT_EQ(a.GetLength(), 0u);
  EXPECT_EQ(a.GetCapacity(), 128u);  // the larger of n and the growth step
}

TEST(Buffer, CompressDecompressRoundTrip) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // 1024 is the smallest size that Compress deflates. The bytes take only the values 0 to 6, so
  // the result is sure to have something to save.
  for (size_t size : {1024u, 5000u, 200000u}) {
    CRKBuffer b(0);
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(rng() % 7);
    b.WriteBytes(body.data(), size);
    ASSERT_TRUE(b.Compress());
    EXPECT_TRUE(b.IsCompressed());
    EXPECT_LT(b.GetLength(), size);
    ASSERT_TRUE(b.Decompress());
    EXPECT_FALSE(b.IsCompressed());
    ASSERT_EQ(b.GetLength(), size);
    EXPECT_EQ(0, memcmp(b.GetData(), body.data(), size));
  }
  // Four bytes are below the 1024 limit: Compress reports success but leaves the body plain, so
  // callers must ask IsCompressed and not rely on the result.
  CRKBuffer small(0);
  small.WriteUInt32(1);
  EXPECT_TRUE(small.Compress());
  EXPECT_FALSE(small.IsCompressed());
}

TEST(Buffer, DecompressOfPlainBodyChangesNothing) {
  CRKBuffer b(0);
  b.WriteUInt32(42);
  // A cursor in the middle of the body shows that the early return does not rewind it.
  b.SetPosition(2);
  EXPECT_TRUE(b.Decompress());
  EXPECT_EQ(b.GetPosition(), 2u);
  EXPECT_EQ(b.GetLength(), 4u);
}

TEST(Buffer, DecompressMatchesZlibOutput) {
  std::vector<uint8_t> body;
  // The index runs from 0 to 6, the seven letters, and so leaves out the terminating zero of the
  // literal.
  for (int i = 0; i < 10000; ++i) body.push_back(static_cast<uint8_t>("passing"[i % 7]));
  CRKBuffer b(0);
  SetCompressedBody(b, static_cast<uint32_t>(body.size()), RawDeflate(body));
  ASSERT_TRUE(b.Decompress());
  ASSERT_EQ(b.GetLength(), body.size());
  EXPECT_EQ(0, memcmp(b.GetData(), body.data(), body.size()));
  // An empty body inflates too.
  CRKBuffer e(0);
  // The deflate stream of nothing is not itself empty, so the body still holds a declared length
  // of 0 and some stream bytes.
  SetCompressedBody(e, 0, RawDeflate({}));
  EXPECT_TRUE(e.Decompress());
  EXPECT_EQ(e.GetLength(), 0u);
}

TEST(Buffer, DecompressRefusalsLeaveTheBufferUnchanged) {
  std::vector<uint8_t> body(5000, 'x');
  std::vector<uint8_t> deflated = RawDeflate(body);
  struct Case {
    const char* what;
    uint32_t declared;
    std::vector<uint8_t> data;
  } cases[] = {
      {"declared above the cap", CRKBuffer::kMaxDeclaredLength + 1, deflated},
      {"declared all ones", 0xFFFFFFFFu, deflated},
      {"declared too short", 4999, deflated},
      {"not deflate data", 5000, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"truncated stream", 5000, std::vector<uint8_t>(deflated.begin(), deflated.begin() + deflated.size() / 2)},
  };
  for (const Case& c : cases) {
    CRKBuffer b(0);
    SetCompressedBody(b, c.declared, c.data);
    // The copy includes the four-byte declared length, so a refusal that had already consumed or
    // overwritten the prefix would be caught too.
    std::vector<uint8_t> before(b.GetData(), b.GetData() + b.GetLength());
    EXPECT_FALSE(b.Decompress()) << c.what;
    EXPECT_TRUE(b.IsCompressed()) << c.what;
    ASSERT_EQ(b.GetLength(), before.size()) << c.what;
    EXPECT_EQ(0, memcmp(b.GetData(), before.data(), before.size())) << c.what;
  }
  // Two bytes cannot even hold the four-byte declared length.
  CRKBuffer shorter(0);
  shorter.WriteUInt16(1);
  shorter.SetCompressed(true);
  EXPECT_FALSE(shorter.Decompress());
}

TEST(Buffer, DecompressOfABodyLongerThanDeclaredSaysSo) {
  std::vector<uint8_t> deflated = RawDeflate(std::vector<uint8_t>(5000, 'x'));
  // Serves as the format string for snprintf below, so the expected line carries the declared
  // length of the case at hand.
  const std::string line = "[SDK] Compressed body inflates past its declared length of %u bytes; it is refused.\n";
  char expected[128];
  // One byte short, far short, and nothing at all declared.
  for (uint32_t declared : {4999u, 100u, 0u}) {
    // Created anew for each length, so the count of one belongs to this case alone.
    TraceCapture trace;
    CRKBuffer b(0);
    SetCompressedBody(b, declared, deflated);
    EXPECT_FALSE(b.Decompress()) << declared;
    EXPECT_TRUE(b.IsCompressed());
    snprintf(expected, sizeof(expected), line.c_str(), declared);
    EXPECT_EQ(trace.Count(expected), 1u) << declared;
  }
  // Exactly the declared length, and a stream that breaks off, say nothing of it.
  for (const auto& c : {std::make_pair(5000u, deflated),
                        std::make_pair(5000u, std::vector<uint8_t>(deflated.begin(), deflated.begin() + 10))}) {
    TraceCapture trace;
    CRKBuffer b(0);
    SetCompressedBody(b, c.first, c.second);
    // The result is not checked because the two cases differ: the whole stream inflates and the
    // cut one does not.
    b.Decompress();
    EXPECT_FALSE(trace.Contains("past its declared length"));
  }
}

TEST(Buffer, AReceivedBodyIsAllocatedAtItsSize) {
  CRKBuffer b(1024);
  // With a growth step of 1024, Allocate would give 1024 bytes for the first three sizes.
  // AllocateExact must give n itself, including a capacity of 0.
  for (uint32_t n : {0u, 1u, 100u, 5000u}) {
    ASSERT_NE(b.AllocateExact(n), nullptr);
    EXPECT_EQ(b.GetCapacity(), n);
    EXPECT_EQ(b.GetLength(), n);
    EXPECT_EQ(b.GetPosition(), 0u);
  }
  // Made from a received header: the header as it came, room for exactly
  // the body it states.
  uint8_t header[CRKBuffer::kHeaderSize];
  // The 48 bytes run from 0xA0 to 0xCF without a repeat, so a header byte that was moved or lost
  // shows in the comparison. The length field is then overwritten with 5000.
  for (size_t i = 0; i < sizeof(header); ++i) header[i] = static_cast<uint8_t>(0xA0 + i);
  const uint32_t stated = 5000;
  memcpy(header + CRKBuffer::kOffsetLength, &stated, sizeof(stated));
  CRKBuffer received(header, 1024);
  EXPECT_EQ(received.GetCapacity(), 5000u);
  EXPECT_EQ(received.GetLength(), 5000u);
  EXPECT_EQ(received.GetPosition(), 0u);
  EXPECT_EQ(0, memcmp(received.GetRawBuffer(), header, sizeof(header)));
  // Writes still grow it.
  b.AllocateExact(0);
  // Starts from a capacity of 0, so even the first four bytes have to make the block grow.
  b.WriteUInt32(7);
  EXPECT_EQ(b.GetLength(), 4u);
  EXPECT_GE(b.GetCapacity(), 4u);
  // An inflated body takes its declared size.
  std::vector<uint8_t> body(300, 'z');
  CRKBuffer c(0);
  SetCompressedBody(c, 300, RawDeflate(body));
  ASSERT_TRUE(c.Decompress());
  EXPECT_EQ(c.GetCapacity(), 300u);
}

// One inflater kept from body to body (a connection's): every body inflates
// as with a state of its own, and a refused one (cut, not deflate data,
// past or short of its declared length) leaves the next ones unharmed.
TEST(Buffer, AKeptInflaterFromBodyToBody) {
  std::vector<uint8_t> one(7000), two(300, 'q');
  for (size_t i = 0; i < one.size(); ++i) one[i] = static_cast<uint8_t>(i * 7 % 251);
  std::vector<uint8_t> deflated = RawDeflate(one);
  struct Case {
    uint32_t declared;
    std::vector<uint8_t> data;
    const std::vector<uint8_t>* inflated;  // null: refused
  } cases[] = {
      {7000, deflated, &one},
      {300, RawDeflate(two), &two},
      {7000, std::vector<uint8_t>(deflated.begin(), deflated.begin() + deflated.size() / 2), nullptr},
      {7000, deflated, &one},
      {5000, {0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
      {6999, deflated, nullptr},
      {300, RawDeflate(two), &two},
      {7001, deflated, nullptr},
      {7000, deflated, &one},
  };
  TraceCapture trace;
  // Lives outside the loop on purpose: the order of the cases matters, since a good body follows
  // each kind of refused one and would suffer from state left behind.
  CInflater inflater;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    CRKBuffer b(0);
    SetCompressedBody(b, c.declared, c.data);
    ASSERT_EQ(b.Decompress(&inflater), c.inflated != nullptr) << i;
    if (!c.inflated) continue;
    ASSERT_EQ(b.GetLength(), c.inflated->size()) << i;
    EXPECT_EQ(0, memcmp(b.GetData(), c.inflated->data(), c.inflated->size())) << i;
  }
}

TEST(Buffer, DecompressProducingFewerBytesThanDeclaredFails) {
  TraceCapture trace;
  std::vector<uint8_t> body(100, 'y');
  CRKBuffer b(0);
  // The stream is whole and valid but ends after 100 of the 200 declared bytes, so only the final
  // length comparison can refuse it.
  SetCompressedBody(b, 200, RawDeflate(body));
  EXPECT_FALSE(b.Decompress());
  EXPECT_TRUE(b.IsCompressed());
  EXPECT_EQ(trace.Count("Strange situation: decompressed data-length != Length after decompression\n"), 1u);
}

}  // namespace
