/*
 * Feeds hand-built frames to the framer and checks what it dispatches. Frame, Body and Compressed
 * produce the wire bytes, and RecordingFramer keeps each dispatched message for inspection. The
 * tests cover split reads, empty bodies, lengths above the cap and a body that cannot be inflated;
 * the refusals are also checked through the captured trace.
 */
#include "transport/stream_framer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/raw_deflate.h"
#include "support/trace_capture.h"

namespace {

class RecordingFramer : public CPFUStreamFramer {
 public:
  // Owns what Dispatch receives, since the framer gives the message up at that point.
  std::vector<std::unique_ptr<CMessage>> messages;

 protected:
  void Dispatch(CMessage* message) override { messages.emplace_back(message); }
};

// Serialises a real CMessage, so header and length field match what the framer expects. Bit 0 of
// flags only marks the body as compressed; the caller must pass bytes that already went through
// Compressed.
std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint8_t>& body, uint16_t flags = 0) {
  CMessage m(id, 37, 0, 0x0100000A);
  m.WriteBytes(body.data(), body.size());
  if (flags & 1) m.SetCompressed(true);
  return std::vector<uint8_t>(m.GetRawBuffer(), m.GetRawBuffer() + m.GetTotalLength());
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& body) { return test_zlib::CompressedBody(body); }

// The pattern runs 3, 10, 17 and on, wrapping at 256 (index 36 gives 255, index 37 gives 6), so a
// dropped or shifted byte shows up in the memcmp checks.
std::vector<uint8_t> Body(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

TEST(StreamFramer, AnySplitGivesTheSameMessages) {
  std::vector<uint8_t> stream;
  auto add = [&](const std::vector<uint8_t>& f) { stream.insert(stream.end(), f.begin(), f.end()); };
  add(Frame(0x30032, Body(100)));
  add(Frame(0x25000A, {}));
  add(Frame(0x100000, Body(3000)));
  add(Frame(0x30033, Compressed(Body(5000)), 1));
  // 47, 48 and 49 end the first read just before, at and just after the header's end. Chunks of 1
  // and 7 spread a header over many reads, while 4096 puts the first three frames, 3244 bytes in
  // all, into a single read.
  for (size_t chunk : {stream.size(), size_t{1}, size_t{7}, size_t{47}, size_t{48}, size_t{49}, size_t{4096}}) {
    RecordingFramer f;
    for (size_t at = 0; at < stream.size(); at += chunk)
      ASSERT_TRUE(f.OnData(stream.data() + at, std::min(chunk, stream.size() - at)));
    ASSERT_EQ(f.messages.size(), 4u) << chunk;
    EXPECT_EQ(f.messages[0]->GetId(), 0x30032u);
    EXPECT_EQ(f.messages[0]->GetLength(), 100u);
    EXPECT_EQ(0, memcmp(f.messages[0]->GetData(), Body(100).data(), 100));
    EXPECT_EQ(f.messages[1]->GetId(), 0x25000Au);
    EXPECT_EQ(f.messages[1]->GetLength(), 0u);
    EXPECT_EQ(f.messages[2]->GetLength(), 3000u);
    EXPECT_EQ(f.messages[3]->GetLength(), 5000u);  // inflated
    EXPECT_FALSE(f.messages[3]->IsCompressed());
    EXPECT_EQ(0, memcmp(f.messages[3]->GetData(), Body(5000).data(), 5000));
    EXPECT_EQ(f.messages[3]->GetPosition(), 0u);
    // Each is allocated at its size: an empty frame costs about its header.
    EXPECT_EQ(f.messages[0]->GetCapacity(), 100u);
    EXPECT_EQ(f.messages[1]->GetCapacity(), 0u);
    EXPECT_EQ(f.messages[2]->GetCapacity(), 3000u);
    EXPECT_EQ(f.messages[3]->GetCapacity(), 5000u);
  }
}

TEST(StreamFramer, AnEmptyBodyIsDispatchedWithItsLastHeaderByte) {
  std::vector<uint8_t> frame = Frame(0x100001, {});
  RecordingFramer f;
  ASSERT_TRUE(f.OnData(frame.data(), 47));
  EXPECT_TRUE(f.messages.empty());
  ASSERT_TRUE(f.OnData(frame.data() + 47, 1));
  EXPECT_EQ(f.messages.size(), 1u);
  // Even a compressed flag on an empty body is not inflated.
  std::vector<uint8_t> flagged = Frame(0x100002, {}, 1);
  ASSERT_TRUE(f.OnData(flagged.data(), flagged.size()));
  EXPECT_EQ(f.messages.size(), 2u);
}

TEST(StreamFramer, AbsurdLengthsAreRefusedBeforeAllocation) {
  TraceCapture trace;
  std::vector<uint8_t> frame = Frame(0x30032, {});
  uint32_t huge = 0xFFFFFFF0u;
  // Overwrites the header's length field. No body follows, so the refusal has to come from the
  // header alone.
  memcpy(frame.data() + 8, &huge, 4);
  RecordingFramer f;
  EXPECT_FALSE(f.OnData(frame.data(), frame.size()));
  EXPECT_TRUE(f.messages.empty());
  EXPECT_TRUE(trace.Contains("Frame body of 4294967280 bytes refused"));
  // A compressed body declaring an absurd inflated length.
  std::vector<uint8_t> body = Compressed(Body(10));
  // One above the cap is the smallest value refused; the header's own length stays valid, so only
  // the check in Complete can catch it.
  uint32_t declared = CRKBuffer::kMaxDeclaredLength + 1;
  memcpy(body.data(), &declared, 4);
  std::vector<uint8_t> compressed = Frame(0x30032, body, 1);
  RecordingFramer g;
  EXPECT_FALSE(g.OnData(compressed.data(), compressed.size()));
  EXPECT_TRUE(g.messages.empty());
  EXPECT_TRUE(trace.Contains("Compressed body of 67108865 bytes refused"));
}

TEST(StreamFramer, FailedInflationStopsAtThatFrame) {
  // The body declares an inflated size of 1, which passes the cap, but FF FF opens with a reserved
  // deflate block type, so Decompress itself fails. The valid frame behind it in the same read
  // must not be dispatched.
  std::vector<uint8_t> stream = Frame(0x30032, {1, 0, 0, 0, 0xFF, 0xFF}, 1);
  std::vector<uint8_t> next = Frame(0x30033, Body(4));
  stream.insert(stream.end(), next.begin(), next.end());
  RecordingFramer f;
  EXPECT_FALSE(f.OnData(stream.data(), stream.size()));
  EXPECT_TRUE(f.messages.empty());
}

}  // namespace
