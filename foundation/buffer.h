// CRKBuffer: growable byte buffer of a message: a 48-byte header followed by
// the body in one block, a cursor into the body, and typed little-endian
// readers and writers that advance the cursor. It also inflates a body that
// arrived raw-deflate compressed.
//
// Bodies come from the network, so reads are checked against the payload
// length: a read that would pass the end yields zeros, reads nothing beyond
// the body and marks the buffer as failed; a text or vector count larger than
// the bytes left allocates nothing. The mark stays until Rewind or Allocate;
// handlers test it with HasFailed and drop the message.
//
// A buffer belongs to one thread at a time (whoever holds the message).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A raw-inflate state kept from body to body (one connection's bodies, on
// the connection's thread), so that a compressed body costs its inflating,
// not the setting up and tearing down of the inflater.
class CInflater {
 public:
  CInflater();
  ~CInflater();
  CInflater(const CInflater&) = delete;
  CInflater& operator=(const CInflater&) = delete;

 private:
  friend class CRKBuffer;
  struct State;
  State* state_;
};

class CRKBuffer {
 public:
  static constexpr uint32_t kHeaderSize = 48;
  // Largest body length that a declared length from the network may name:
  // frame bodies and inflated bodies above it are refused.
  static constexpr uint32_t kMaxDeclaredLength = 64u << 20;
  // Largest body the buffer can hold (header and body fit 32 bits).
  static constexpr uint32_t kMaxCapacity = 0xFFFFFFFFu - kHeaderSize;

  // Header offsets the buffer itself uses.
  static constexpr size_t kOffsetVersion = 0;
  static constexpr size_t kOffsetSessionId = 4;
  static constexpr size_t kOffsetLength = 8;
  static constexpr size_t kOffsetFlags = 44;
  static constexpr uint16_t kFlagCompressed = 1;

  explicit CRKBuffer(uint32_t initial_size = 0);
  // A received buffer: the header as it came and room for exactly the body
  // it states (at most kMaxDeclaredLength, which the caller checked), so
  // that a received body costs one block of its own size; writes grow by
  // growth_step. Throws std::bad_alloc when the block cannot be had.
  CRKBuffer(const uint8_t* header, uint32_t growth_step);
  virtual ~CRKBuffer();
  CRKBuffer(const CRKBuffer&) = delete;
  CRKBuffer& operator=(const CRKBuffer& other);

  // Capacity becomes max(n, growth step); cursor to the body start; payload
  // length n when set_length, else 0. Returns the body start, or nullptr
  // (buffer unchanged apart from the failed mark) when n cannot be held.
  uint8_t* Allocate(uint32_t n, bool set_length);
  // The same with a capacity of exactly n (0 too): a received body costs
  // its own size, not the growth step. The growth step stays for writes.
  uint8_t* AllocateExact(uint32_t n);

  uint32_t GetVersion() const { return HeaderU32(kOffsetVersion); }
  void SetVersion(uint32_t version) { SetHeaderU32(kOffsetVersion, version); }
  uint32_t GetSessionId() const { return HeaderU32(kOffsetSessionId); }
  void SetSessionId(uint32_t id) { SetHeaderU32(kOffsetSessionId, id); }
  uint32_t GetLength() const { return HeaderU32(kOffsetLength); }
  uint32_t GetTotalLength() const { return GetLength() + kHeaderSize; }
  static constexpr uint32_t GetHeaderSize() { return kHeaderSize; }
  uint8_t* GetRawBuffer() { return block_; }
  const uint8_t* GetRawBuffer() const { return block_; }
  uint8_t* GetData() { return block_ + kHeaderSize; }
  const uint8_t* GetData() const { return block_ + kHeaderSize; }
  uint32_t GetPosition() const { return position_; }
  uint32_t SetPosition(uint32_t offset) {
    uint32_t previous = position_;
    position_ = offset;
    return previous;
  }
  void Rewind() {
    position_ = 0;
    failed_ = false;
  }
  uint32_t GetCapacity() const { return capacity_; }
  bool IsGrowable() const { return growable_; }
  uint16_t GetFlagsWord() const { return HeaderU16(kOffsetFlags); }
  bool IsCompressed() const { return (GetFlagsWord() & kFlagCompressed) != 0; }
  void SetCompressed(bool on) {
    uint16_t f = GetFlagsWord();
    SetHeaderU16(kOffsetFlags,
                 on ? static_cast<uint16_t>(f | kFlagCompressed) : static_cast<uint16_t>(f & ~kFlagCompressed));
  }

  // Bytes between the cursor and the end of the payload.
  uint32_t GetRemaining() const {
    uint32_t length = GetLength();
    return position_ < length ? length - position_ : 0;
  }
  bool HasFailed() const { return failed_; }
  void MarkFailed() { failed_ = true; }

  // Writers: make room (growing the block), write at the cursor, advance.
  CRKBuffer& WriteUInt8(uint8_t v) { return WriteRaw(&v, 1); }
  CRKBuffer& WriteInt8(int8_t v) { return WriteRaw(&v, 1); }
  CRKBuffer& WriteBool(bool v) { return WriteUInt8(v ? 1 : 0); }
  CRKBuffer& WriteUInt16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    return WriteRaw(b, 2);
  }
  CRKBuffer& WriteInt16(int16_t v) { return WriteUInt16(static_cast<uint16_t>(v)); }
  CRKBuffer& WriteUInt32(uint32_t v) { return WriteRaw(&v, 4); }
  CRKBuffer& WriteInt32(int32_t v) { return WriteRaw(&v, 4); }
  CRKBuffer& WriteUInt64(uint64_t v) { return WriteRaw(&v, 8); }
  CRKBuffer& WriteInt64(int64_t v) { return WriteRaw(&v, 8); }
  CRKBuffer& WriteDouble(double v) { return WriteRaw(&v, 8); }
  CRKBuffer& WriteCString(const char* text);
  CRKBuffer& WriteString(const std::string& text);
  CRKBuffer& WriteVector(const std::vector<uint8_t>& bytes);
  CRKBuffer& WriteBytes(const void* bytes, size_t n) { return n ? WriteRaw(bytes, n) : *this; }

  // Readers: read at the cursor and advance; past the end they yield zeros.
  CRKBuffer& ReadBool(bool& v) {
    uint8_t b;
    ReadUInt8(b);
    v = b == 1;
    return *this;
  }
  CRKBuffer& ReadUInt8(uint8_t& v) { return ReadRaw(&v, 1); }
  CRKBuffer& ReadInt8(int8_t& v) { return ReadRaw(&v, 1); }
  CRKBuffer& ReadUInt16(uint16_t& v) {
    uint8_t b[2];
    ReadRaw(b, 2);
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return *this;
  }
  CRKBuffer& ReadInt16(int16_t& v) {
    uint16_t u;
    ReadUInt16(u);
    v = static_cast<int16_t>(u);
    return *this;
  }
  CRKBuffer& ReadUInt32(uint32_t& v) { return ReadRaw(&v, 4); }
  CRKBuffer& ReadInt32(int32_t& v) { return ReadRaw(&v, 4); }
  CRKBuffer& ReadUInt64(uint64_t& v) { return ReadRaw(&v, 8); }
  CRKBuffer& ReadInt64(int64_t& v) { return ReadRaw(&v, 8); }
  CRKBuffer& ReadDouble(double& v) { return ReadRaw(&v, 8); }
  CRKBuffer& ReadString(std::string& text);
  CRKBuffer& ReadVector(std::vector<uint8_t>& bytes);
  CRKBuffer& ReadBytes(void* destination, size_t n) { return n ? ReadRaw(destination, n) : *this; }
  // A counted text into a fixed field of size bytes: at most size - 1 bytes
  // are kept and the field always ends with a zero byte (the rest of the
  // text is skipped).
  CRKBuffer& ReadTextField(char* field, size_t size);

  // Inflates a compressed body in place; true when the body was not
  // compressed or inflated cleanly to exactly its declared length. On false
  // the buffer is unchanged. With an inflater, its state is used (and
  // kept for the next body) instead of one set up for this body alone.
  bool Decompress(CInflater* inflater = nullptr);
  // Deflates a body of 1024 bytes or more in place (raw deflate, level 1).
  bool Compress();

 protected:
  uint32_t HeaderU32(size_t offset) const {
    uint32_t v;
    memcpy(&v, block_ + offset, 4);
    return v;
  }
  void SetHeaderU32(size_t offset, uint32_t v) { memcpy(block_ + offset, &v, 4); }
  uint16_t HeaderU16(size_t offset) const { return static_cast<uint16_t>(block_[offset] | (block_[offset + 1] << 8)); }
  void SetHeaderU16(size_t offset, uint16_t v) {
    block_[offset] = static_cast<uint8_t>(v & 0xFF);
    block_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  void SetLength(uint32_t length) { SetHeaderU32(kOffsetLength, length); }

 private:
  friend class CRKBufferTestPeer;  // buffer_test_peer.h
  CRKBuffer& WriteRaw(const void* bytes, size_t n) {
    if (MakeRoom(n)) {
      memcpy(block_ + kHeaderSize + position_, bytes, n);
      position_ += static_cast<uint32_t>(n);
    }
    return *this;
  }
  CRKBuffer& ReadRaw(void* destination, size_t n) {
    if (__builtin_expect(n <= GetRemaining(), 1)) {
      memcpy(destination, block_ + kHeaderSize + position_, n);
      position_ += static_cast<uint32_t>(n);
    } else {
      ReadPastEnd(destination, n);
    }
    return *this;
  }
  // Room for n more bytes at the cursor; grows the block, extends the
  // payload length. False (and the failed mark) when the body would exceed
  // kMaxCapacity or memory runs out.
  bool MakeRoom(size_t n) {
    size_t need = static_cast<size_t>(position_) + n;
    if (__builtin_expect(need > capacity_ || position_ > GetLength(), 0)) return MakeRoomSlow(need);
    if (need > GetLength()) SetLength(static_cast<uint32_t>(need));
    return true;
  }
  bool MakeRoomSlow(size_t need);
  void ReadPastEnd(void* destination, size_t n);
  bool Reallocate(uint32_t capacity);
  uint8_t* AllocateCapacity(uint32_t n, uint32_t capacity, bool set_length);

  uint8_t* block_;
  uint32_t position_;
  uint32_t capacity_;
  uint32_t growth_step_;
  bool growable_;
  bool failed_;
};
