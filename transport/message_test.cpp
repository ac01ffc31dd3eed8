/*
 * Checks messages through their accessors and, for the header, through raw bytes at fixed offsets.
 * The tests cover construction, replies, copying, flag and mask bits, and a decompression that
 * fails. Each test builds its own messages, so no state passes between them.
 */
#include "transport/message.h"

#include <gtest/gtest.h>

namespace {

TEST(Message, ConstructorSetsItsFourFields) {
  CMessage m(0x30032, kServiceDecoderManager, 0x11223344, 0x01000042);
  EXPECT_EQ(m.GetId(), 0x30032u);
  EXPECT_EQ(m.GetDestinationService(), 3u);
  EXPECT_EQ(m.GetDestinationAddress(), 0x11223344u);
  EXPECT_EQ(m.GetVersion(), 0x01000042u);
  EXPECT_EQ(m.GetCapacity(), 1024u);
  EXPECT_EQ(m.GetLength(), 0u);
  const uint8_t* h = m.GetRawBuffer();
  // The header is a wire format: check the bytes, not only the accessors.
  const uint8_t expected_id[] = {0x32, 0x00, 0x03, 0x00};
  // The id is stored lowest byte first: 0x00030032 begins with 0x32.
  EXPECT_EQ(0, memcmp(h + 12, expected_id, 4));
  EXPECT_EQ(h[40], 3);
  EXPECT_EQ(h[41], 0);
  for (size_t i : {4u, 8u, 16u, 20u, 24u, 28u, 36u, 42u, 44u, 46u}) EXPECT_EQ(h[i], 0) << i;
}

TEST(Message, ReplyGoesBackToTheRequester) {
  CMessage request(0x100005, kServiceApplianceManager, 1, 0x0100000A);
  request.SetSource(kServiceTrackManager, 0xABCD);
  request.SetContainerId(77);
  request.SetRequestId(9);
  request.SetFlags(true, true);
  // The request's source service and address become the reply's destination. Flag 1 carries over,
  // while flag 2 is dropped although the request has it set.
  CMessage reply(0x100006, request, 0x0100000A);
  EXPECT_EQ(reply.GetDestinationService(), kServiceTrackManager);
  EXPECT_EQ(reply.GetDestinationAddress(), 0xABCDu);
  EXPECT_EQ(reply.GetContainerId(), 77u);
  EXPECT_EQ(reply.GetRequestId(), 9u);
  EXPECT_TRUE(reply.GetFlag1());
  EXPECT_FALSE(reply.GetFlag2());
}

TEST(Message, CopyFromTakesBodyAndRequestIdOnly) {
  CMessage a(1, 3, 4, 0x01000042);
  a.SetRequestId(5);
  a.SetConnectionId(6);
  a.SetSessionId(7);
  a.SetFlags(true, false);
  a.WriteUInt32(0xDEADBEEF);
  CMessage b(2, 16, 8, 0);
  b.SetConnectionId(60);
  // The copy also replaces b's version 0 and brings flag 1, while id 2, connection id 60 and
  // session id 0 stay. The cursor ends at 0, so the read below starts at the first body byte.
  b.CopyFrom(a);
  EXPECT_EQ(b.GetId(), 2u);
  EXPECT_EQ(b.GetRequestId(), 5u);
  EXPECT_EQ(b.GetConnectionId(), 60u);
  EXPECT_EQ(b.GetSessionId(), 0u);
  EXPECT_EQ(b.GetVersion(), 0x01000042u);
  EXPECT_TRUE(b.GetFlag1());
  EXPECT_EQ(b.GetPosition(), 0u);
  uint32_t v;
  b.ReadUInt32(v);
  EXPECT_EQ(v, 0xDEADBEEFu);
}

TEST(Message, FlagsAndMaskBits) {
  CMessage m(1, 0, 0, 0);
  m.SetCompressed(true);
  m.SetFlags(false, true);
  EXPECT_TRUE(m.IsCompressed());
  EXPECT_FALSE(m.GetFlag1());
  EXPECT_TRUE(m.GetFlag2());
  m.SetFlags(false, false);
  EXPECT_TRUE(m.IsCompressed());  // bit 0 is left alone
  m.SetMaskBit(3, true);
  m.SetMaskBit(19, true);  // n mod 16
  EXPECT_TRUE(m.IsMaskBitSet(3));
  // 35 mod 16 is 3, so this reads the bit set through 3 and 19, and one clear below removes it.
  EXPECT_TRUE(m.IsMaskBitSet(35));
  m.SetMaskBit(3, false);
  EXPECT_FALSE(m.IsMaskBitSet(3));
  EXPECT_EQ(m.GetRawBuffer()[46], 0);
}

TEST(Message, CompressedFlagOnPlainBodyFailsToInflate) {
  CMessage m(0x30032, 3, 1, 0x01000042);
  m.SetConnectionId(4);
  m.WriteUInt32(64).WriteUInt32(0x01020304).WriteUInt32(0x05060708);
  m.SetCompressed(true);
  // A failed inflate must leave the header fields and the 12-byte length as they were.
  EXPECT_FALSE(m.Decompress());
  EXPECT_EQ(m.GetId(), 0x30032u);
  EXPECT_EQ(m.GetConnectionId(), 4u);
  EXPECT_EQ(m.GetLength(), 12u);
}

}  // namespace
