/*
 * Keeps a header and a payload in one malloc block with a cursor over the payload, and grows,
 * copies, inflates and deflates it. Payload length, flags and version live in the header bytes, so
 * they move with the block, while capacity_ counts payload bytes only. Reads beyond the payload
 * end in ReadPastEnd and writes needing room in MakeRoomSlow; both report trouble through failed_,
 * which a successful Allocate, assignment or Decompress clears. Compress and Decompress build a
 * second block and swap it in only on success, so a failure leaves the old payload in place.
 */
#include "foundation/buffer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "foundation/trace.h"

namespace {

const uint32_t kMinimumSize = 128;
const uint32_t kFirstGrowthStep = 32768;
// Doubling stops here, so the step itself never wraps.
const uint32_t kLargestGrowthStep = 0x40000000u;

// Takes the payload size and adds the header itself. The block is uninitialised, and null on
// failure is left to the caller.
uint8_t* AllocateBlock(size_t body) { return static_cast<uint8_t*>(malloc(body + CRKBuffer::kHeaderSize)); }

}  // namespace

// The size is held between kMinimumSize and kMaxCapacity, so a request for 10 bytes gets 128. Only
// the header is zeroed, which makes the length 0; the payload bytes stay uninitialised.
CRKBuffer::CRKBuffer(uint32_t initial_size)
    : block_(nullptr), position_(0), capacity_(0), growth_step_(0), growable_(true), failed_(false) {
  uint32_t size = std::max(kMinimumSize, std::min(initial_size, kMaxCapacity));
  block_ = AllocateBlock(size);
  if (!block_) throw std::bad_alloc();
  memset(block_, 0, kHeaderSize);
  capacity_ = size;
  growth_step_ = size;
}

// Takes over a complete header and allocates exactly the length it declares. That length counts at
// once, before any payload byte is there, so the caller must fill the payload before reading it.
CRKBuffer::CRKBuffer(const uint8_t* header, uint32_t growth_step)
    : block_(nullptr), position_(0), capacity_(0), growth_step_(growth_step), growable_(true), failed_(false) {
  uint32_t length;
  memcpy(&length, header + kOffsetLength, sizeof(length));
  block_ = AllocateBlock(length);
  if (!block_) throw std::bad_alloc();
  memcpy(block_, header, kHeaderSize);
  capacity_ = length;
}

CRKBuffer::~CRKBuffer() { free(block_); }

// On failure realloc leaves the old block valid, so block_ and capacity_ stay as they were. On
// success earlier GetData pointers are dead. The length is not touched: a caller that shrinks the
// block must set it anew.
bool CRKBuffer::Reallocate(uint32_t capacity) {
  uint8_t* block = static_cast<uint8_t*>(realloc(block_, static_cast<size_t>(capacity) + kHeaderSize));
  if (!block) return false;
  block_ = block;
  capacity_ = capacity;
  return true;
}

// Never goes below the growth step: with a step of 128, a request for 10 bytes gets a capacity of
// 128, one for 300 gets 300. Without set_length the payload starts out empty.
uint8_t* CRKBuffer::Allocate(uint32_t n, bool set_length) {
  return AllocateCapacity(n, std::max(n, growth_step_), set_length);
}

uint8_t* CRKBuffer::AllocateExact(uint32_t n) { return AllocateCapacity(n, n, true); }

// A refused request keeps the old payload and cursor and sets failed_. After success the old
// contents no longer count, but flags and version in the header remain.
uint8_t* CRKBuffer::AllocateCapacity(uint32_t n, uint32_t capacity, bool set_length) {
  if (n > kMaxCapacity || !Reallocate(capacity)) {
    failed_ = true;
    return nullptr;
  }
  position_ = 0;
  growable_ = true;
  failed_ = false;
  SetLength(set_length ? n : 0);
  return GetData();
}

CRKBuffer& CRKBuffer::operator=(const CRKBuffer& other) {
  if (this == &other) return *this;
  uint32_t length = other.GetLength();
  // Takes the other buffer's capacity, which may be smaller than the present one. If that fails,
  // this buffer keeps its own contents.
  if (!Reallocate(other.capacity_)) {
    failed_ = true;
    return *this;
  }
  memcpy(GetData(), other.GetData(), length);
  growth_step_ = other.growth_step_;
  growable_ = other.growable_;
  SetHeaderU16(kOffsetFlags, other.GetFlagsWord());
  SetVersion(other.GetVersion());
  SetLength(length);
  position_ = 0;
  failed_ = false;
  return *this;
}

// need is the payload size the write must reach, counted from the payload's start, not the number
// of bytes to add.
bool CRKBuffer::MakeRoomSlow(size_t need) {
  if (need > kMaxCapacity) {
    failed_ = true;
    return false;
  }
  if (need > capacity_) {
    // The step at least doubles with each growth, which keeps reallocations rare. From a step of
    // 128, a need of 200 gives a capacity of 32768; a later need of 40000 doubles the step and
    // gives 65536.
    uint32_t step = growth_step_ < kFirstGrowthStep          ? kFirstGrowthStep
                    : growth_step_ >= kLargestGrowthStep / 2 ? kLargestGrowthStep
                                                             : growth_step_ * 2;
    // Computed in 64 bits so that rounding up cannot wrap before the cap is applied.
    uint64_t capacity = (static_cast<uint64_t>(need) / step + 1) * step;
    if (capacity > kMaxCapacity) capacity = kMaxCapacity;
    if (!Reallocate(static_cast<uint32_t>(capacity))) {
      failed_ = true;
      return false;
    }
    growth_step_ = step;
  }
  // A cursor moved past the payload leaves a gap: it reads as zeros, not as
  // whatever the block held.
  uint32_t length = GetLength();
  if (position_ > length) memset(GetData() + length, 0, position_ - length);
  // The length only rises here: overwriting bytes inside the payload must not cut off what follows
  // them.
  if (need > length) SetLength(static_cast<uint32_t>(need));
  return true;
}

// The caller gets zeros, never stale memory, and the cursor moves to the end: with 10 bytes of
// payload and the cursor at 8, a 4-byte read leaves it at 10. A cursor already beyond the end is
// not pulled back.
void CRKBuffer::ReadPastEnd(void* destination, size_t n) {
  memset(destination, 0, n);
  failed_ = true;
  position_ = std::max(position_, GetLength());
}

// Null and "" both become a bare zero length. An oversized text is refused before its length is
// written, so no prefix is left without its bytes.
CRKBuffer& CRKBuffer::WriteCString(const char* text) {
  size_t n = text ? strlen(text) : 0;
  if (n > kMaxCapacity) {
    failed_ = true;
    return *this;
  }
  WriteUInt32(static_cast<uint32_t>(n));
  return n ? WriteRaw(text, n) : *this;
}

CRKBuffer& CRKBuffer::WriteString(const std::string& text) {
  if (text.size() > kMaxCapacity) {
    failed_ = true;
    return *this;
  }
  WriteUInt32(static_cast<uint32_t>(text.size()));
  return text.empty() ? *this : WriteRaw(text.data(), text.size());
}

CRKBuffer& CRKBuffer::WriteVector(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxCapacity) {
    failed_ = true;
    return *this;
  }
  WriteUInt32(static_cast<uint32_t>(bytes.size()));
  return bytes.empty() ? *this : WriteRaw(bytes.data(), bytes.size());
}

// The length is checked before anything is assigned, so a prefix of 50 with 20 bytes left
// allocates nothing: the text comes back empty and the cursor goes to the end.
CRKBuffer& CRKBuffer::ReadString(std::string& text) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (n > GetRemaining()) {
    text.clear();
    // With a size of zero this writes nothing to n; it is called only to set failed_ and move the
    // cursor.
    ReadPastEnd(&n, 0);
    return *this;
  }
  text.assign(reinterpret_cast<const char*>(GetData() + position_), n);
  position_ += n;
  return *this;
}

CRKBuffer& CRKBuffer::ReadVector(std::vector<uint8_t>& bytes) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (n > GetRemaining()) {
    bytes.clear();
    ReadPastEnd(&n, 0);
    return *this;
  }
  bytes.assign(GetData() + position_, GetData() + position_ + n);
  position_ += n;
  return *this;
}

CRKBuffer& CRKBuffer::ReadTextField(char* field, size_t size) {
  uint32_t n = 0;
  ReadUInt32(n);
  if (size == 0) return *this;
  memset(field, 0, size);
  if (n > GetRemaining()) {
    ReadPastEnd(&n, 0);
    return *this;
  }
  // Copies at most size - 1 bytes, so the last zero from the memset ends the text. A 12-byte text
  // in an 8-byte field keeps 7 bytes, yet the cursor passes all 12, ready for the next value.
  memcpy(field, GetData() + position_, std::min<size_t>(n, size - 1));
  position_ += n;
  return *this;
}

// Holds one zlib stream for reuse from body to body, so an inflater can serve only one Decompress
// at a time.
struct CInflater::State {
  z_stream stream;
  bool ready = false;  // set up, and reset after each body
};

CInflater::CInflater() : state_(new State) {
  // Zeroed allocator fields make zlib use its default allocator.
  memset(&state_->stream, 0, sizeof(state_->stream));
  state_->ready = inflateInit2(&state_->stream, -15) == Z_OK;
}

CInflater::~CInflater() {
  // Decompress has already ended the stream when it cleared ready, so it must not be ended twice.
  if (state_->ready) inflateEnd(&state_->stream);
  delete state_;
}

// Expects four bytes of plain length, then raw deflate data. A plain payload returns true with
// nothing changed, not even the cursor. The inflater is optional: without a ready one, a stream is
// set up for this call alone.
bool CRKBuffer::Decompress(CInflater* inflater) {
  if (!IsCompressed()) return true;
  uint32_t length = GetLength();
  if (length < 4) return false;
  uint32_t declared;
  memcpy(&declared, GetData(), 4);
  // The declared length comes from the network: nothing is allocated for an
  // absurd one.
  if (declared > kMaxDeclaredLength) return false;
  // Allocated at the inflated size: a received body costs what it holds.
  uint32_t capacity = declared;
  uint8_t* block = AllocateBlock(capacity);
  if (!block) return false;
  memcpy(block, block_, kHeaderSize);

  z_stream own;
  const bool kept = inflater && inflater->state_->ready;
  z_stream& zs = kept ? inflater->state_->stream : own;
  if (!kept) {
    memset(&own, 0, sizeof(own));
    if (inflateInit2(&own, -15) != Z_OK) {
      free(block);
      return false;
    }
  }
  zs.next_in = GetData() + 4;
  zs.avail_in = length - 4;
  zs.next_out = block + kHeaderSize;
  zs.avail_out = declared;
  int rc = inflate(&zs, Z_FINISH);
  bool past_declared = false;
  if (rc != Z_STREAM_END && zs.avail_out == 0) {
    // The declared length is used up: one byte more shows whether the body
    // goes on beyond it.
    uint8_t extra;
    zs.next_out = &extra;
    zs.avail_out = 1;
    int more = inflate(&zs, Z_FINISH);
    past_declared = zs.avail_out == 0 && (more == Z_OK || more == Z_STREAM_END || more == Z_BUF_ERROR);
  }
  // Read before the stream is ended or reset, since inflateReset sets total_out back to zero.
  size_t produced = zs.total_out;
  // A kept state is made ready for the next body (a failed reset leaves
  // the bodies after it to states of their own).
  int end_rc = kept ? Z_OK : inflateEnd(&zs);
  if (kept && inflateReset(&zs) != Z_OK) {
    inflateEnd(&zs);
    inflater->state_->ready = false;
  }
  if (past_declared) {
    LogSdk("[SDK] Compressed body inflates past its declared length of %u bytes; it is refused.\n", declared);
    free(block);
    return false;
  }
  if (rc != Z_STREAM_END || end_rc != Z_OK) {
    free(block);
    return false;
  }
  if (produced != declared) {
    // Bytes the inflater did not write were never initialised: refuse the body.
    LogSdk("Strange situation: decompressed data-length != Length after decompression\n");
    free(block);
    return false;
  }
  // The old block held the input, so it can go only now. The copied header still carries the
  // compressed length and flag, which the calls below correct in the new block.
  free(block_);
  block_ = block;
  capacity_ = capacity;
  SetLength(declared);
  SetCompressed(false);
  position_ = 0;
  failed_ = false;
  return true;
}

// True does not mean the payload is now compressed: one of 1023 bytes, or one compressed before,
// is left as it is.
bool CRKBuffer::Compress() {
  uint32_t length = GetLength();
  if (IsCompressed() || length < 1024) return true;
  z_stream zs;
  memset(&zs, 0, sizeof(zs));
  // Raw deflate, matching the -15 used for inflating. Level 1 with Z_RLE looks only for runs of a
  // repeated byte, trading size for speed.
  if (deflateInit2(&zs, 1, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK) return false;
  // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
  uLong bound = deflateBound(&zs, length);
  if (bound + 4 > kMaxCapacity) {
    deflateEnd(&zs);
    return false;
  }
  uint32_t capacity = static_cast<uint32_t>(bound + 4);
  uint8_t* block = AllocateBlock(capacity);
  if (!block) {
    deflateEnd(&zs);
    return false;
  }
  memcpy(block, block_, kHeaderSize);
  memcpy(block + kHeaderSize, &length, 4);
  zs.next_in = GetData();
  zs.avail_in = length;
  zs.next_out = block + kHeaderSize + 4;
  zs.avail_out = static_cast<uInt>(bound);
  int rc = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  // deflateEnd stands first so that it runs whatever rc holds; the other way round, a failed
  // deflate would leak the zlib state.
  if (deflateEnd(&zs) != Z_OK || rc != Z_STREAM_END) {
    free(block);
    return false;
  }
  free(block_);
  block_ = block;
  capacity_ = capacity;
  SetLength(static_cast<uint32_t>(produced + 4));
  SetCompressed(true);
  position_ = 0;
  return true;
}
