/* The QBX classes over the records of kestro_sdk_decoder.h. C++ only;
 * included by kestro_sdk.h when compiled as C++.
 *
 * Each class's accessors give the fields and the values derived from them
 * (bit fields, scaled measurements, UTC offsets, local times, coordinate
 * texts, CAN frames). Construct it from a record pointer (the record is
 * copied) or from NULL (zeroed). The editable kinds have a CModify... class,
 * constructed from a modify handle, whose setters write into the record that
 * the handle points at. Everything here is inline, keeps no state, and may
 * be called from any thread on the record it is given. */
#ifndef KESTRO_SDK_DECODER_CLASSES_H
#define KESTRO_SDK_DECODER_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_decoder_classes.h holds C++ classes; a C program includes kestro_sdk_decoder.h"
#endif

#include "kestro_sdk_classes.h"
#include "kestro_sdk_decoder.h"

namespace QBX {

/* ---- Functions on plain values and records ---- */

/* Latitude or longitude (1e-7 degree) as text with seven decimals, such as
 * "-12.3456789". NULL for a NULL buffer, a buffer below 12 bytes, a value
 * beyond +-180 degrees, or a text that does not fit the buffer (the longest,
 * "-180.0000000", needs 13 bytes). */
inline char* CoordinateToString(int32_t value, char* buffer, uint32_t size) {
  if (!buffer || size < 12) return nullptr;
  if (value < -1800000000 || value > 1800000000) return nullptr;
  uint32_t magnitude = value < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
  uint32_t whole = magnitude / 10000000u;
  uint32_t fraction = magnitude % 10000000u;
  char text[16];
  size_t n = 0;
  if (value < 0) text[n++] = '-';
  char digits[4];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10u);
    whole /= 10u;
  } while (whole != 0);
  while (count != 0) text[n++] = digits[--count];
  text[n++] = '.';
  for (size_t i = 7; i-- > 0;) {
    text[n + i] = static_cast<char>('0' + fraction % 10u);
    fraction /= 10u;
  }
  n += 7;
  text[n] = 0;
  if (n + 1 > size) return nullptr;
  memcpy(buffer, text, n + 1);
  return buffer;
}

/* Text such as "12.5" or "-0.5" to latitude or longitude (1e-7 degree): an
 * optional "-", decimal digits and at most one ".". 0x7FFFFFFF for NULL, an
 * empty text, any other character, a value beyond +-180 degrees, and digits
 * that leave every coordinate's range behind. Beyond seven decimals the
 * scale ends at 0, so such a text gives 0. */
inline int32_t StringToCoordinate(const char* text) {
  const int32_t kNone = 0x7FFFFFFF;
  if (!text || *text == 0) return kNone;
  const char* p = text;
  int64_t sign = 1;
  if (*p == '-') {
    sign = -1;
    ++p;
  }
  int64_t number = 0;
  int64_t scale = 10000000;
  bool dot = false;
  for (; *p != 0; ++p) {
    if (*p == '.') {
      if (dot) return kNone;
      dot = true;
      continue;
    }
    if (*p < '0' || *p > '9') return kNone;
    if (number > (INT64_MAX - 9) / 10) return kNone;
    number = number * 10 + (*p - '0');
    if (dot) scale /= 10;
  }
  if (scale != 0 && number > 1800000000 / scale) return kNone;
  return static_cast<int32_t>(number * scale * sign);
}

/* The CAN frame of a 2-way message: the CAN word (id << 5 | remote request
 * << 4 | data length) big-endian in the first two bytes of the frame area,
 * the data bytes after it. The data length read back is at most 8, so the
 * data never reach past the frame area. Any out pointer may be NULL. */
inline void GetCan(const qbx_twowaymessage_t* record, uint32_t* id, uint32_t* remote_request, uint32_t* length,
                   const uint8_t** data) {
  uint32_t word = record ? (static_cast<uint32_t>(record->canframe[0]) << 8) | record->canframe[1] : 0u;
  uint32_t n = word & 15u;
  if (id) *id = word >> 5;
  if (remote_request) *remote_request = (word >> 4) & 1u;
  if (length) *length = n > 8u ? 8u : n;
  if (data) *data = record ? record->canframe + 2 : nullptr;
}

/* Sets the CAN frame: id & 0x7FF, remote request & 1, the length limited to
 * 8; the frame area is cleared first and length data bytes are copied (none
 * from a NULL data pointer). */
inline void SetCan(qbx_twowaymessage_t* record, uint32_t id, uint32_t remote_request, uint32_t length,
                   const uint8_t* data) {
  if (!record) return;
  if (length > 8u) length = 8u;
  memset(record->canframe, 0, sizeof(record->canframe));
  uint32_t word = ((id & 0x7FFu) << 5) | ((remote_request & 1u) << 4) | length;
  record->canframe[0] = static_cast<uint8_t>(word >> 8);
  record->canframe[1] = static_cast<uint8_t>(word & 0xFFu);
  if (data && length) memcpy(record->canframe + 2, data, length);
}

/* Copies up to 12 bytes into the frame area as they are. */
inline void SetCanFrame(qbx_twowaymessage_t* record, const uint8_t* bytes, uint32_t count) {
  if (!record || !bytes) return;
  if (count > sizeof(record->canframe)) count = sizeof(record->canframe);
  memcpy(record->canframe, bytes, count);
}

/* Setters of single passing fields; the other bits of flags stay. */
inline void SetPassingUtcTime(qbx_passing_t* record, int64_t utctime) {
  if (record) record->utctime = utctime;
}
inline void SetPassingLoopId(qbx_passing_t* record, uint32_t loopid) {
  if (record) record->loopid = loopid;
}
inline void SetPassingTransponderId(qbx_passing_t* record, uint32_t transponderid) {
  if (record) record->transponderid = transponderid;
}
inline void SetPassingHits(qbx_passing_t* record, uint16_t hits) {
  if (record) record->hits = hits;
}
/* The strength times 100, truncated toward zero; a value beyond the 16-bit
 * field is held at its nearest end, and one that is not a number stores 0. */
inline void SetPassingStrength(qbx_passing_t* record, double strength) {
  if (!record) return;
  double hundredths = strength * 100.0;
  if (!(hundredths == hundredths))
    record->strength = 0;
  else if (hundredths >= 32767.0)
    record->strength = 32767;
  else if (hundredths <= -32768.0)
    record->strength = -32768;
  else
    record->strength = static_cast<int16_t>(hundredths);
}
inline void SetPassingFlagBits6to8(qbx_passing_t* record, uint32_t value) {
  if (record) record->flags = detail::WithBits(record->flags, 6, 7u, value);
}
inline void SetPassingFlagBit10(qbx_passing_t* record, uint32_t value) {
  if (record) record->flags = detail::WithBit(record->flags, 10, value != 0);
}
inline void SetPassingTransponderType(qbx_passing_t* record, uint32_t type) {
  if (record) record->flags = detail::WithBits(record->flags, 24, 15u, type);
}

/* ---- Setup data ---- */

class CDecoder {
 public:
  explicit CDecoder(const qbx_decoder_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CDecoder() {}

  const qbx_decoder_t* GetRecord() const { return &m_record; }
  int64_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  uint32_t GetType() const { return m_record.type; }
  uint32_t GetVersion() const { return m_record.version; }
  const char* GetName() const { return m_record.name; }
  uint32_t GetIpAddress() const { return m_record.ipaddress; }
  uint32_t GetNetworkMask() const { return m_record.networkmask; }
  uint32_t GetNtpServer() const { return m_record.ntpserver; }
  uint32_t GetConnectionIp() const { return m_record.connectionip; }
  uint16_t GetConnectionPort() const { return m_record.connectionport; }
  int32_t GetLatitude() const { return m_record.latitude; }
  int32_t GetLongitude() const { return m_record.longitude; }
  char* GetLatitudeString(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.latitude, buffer, size);
  }
  char* GetLongitudeString(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.longitude, buffer, size);
  }
  uint16_t GetGateTime() const { return m_record.gatetime; }
  uint16_t GetToggle1Period() const { return m_record.toggle1period; }
  uint16_t GetToggle2Period() const { return m_record.toggle2period; }
  uint8_t GetStartOfSecond() const { return m_record.startofsecond; }
  uint8_t GetSyncMethod() const { return m_record.syncmethod; }

  /* Connection state: flags bits 0-2. */
  uint32_t GetConnectionState() const { return m_record.flags & 7u; }
  bool IsConnectionStateZero() const { return GetConnectionState() == 0; }
  bool IsConnectionStateOne() const { return GetConnectionState() == 1; }
  bool IsOnline() const { return GetConnectionState() >= 2; }
  bool IsConnectionStateAtLeast3() const { return GetConnectionState() >= 3; }
  bool IsConnectionStateAtLeast4() const { return GetConnectionState() >= 4; }
  bool GetFlagsBit3() const { return detail::Bit(m_record.flags, 3); }
  bool GetFlagsBit4() const { return detail::Bit(m_record.flags, 4); }
  bool GetFlagsBit6() const { return detail::Bit(m_record.flags, 6); }
  bool GetFlagsBit7() const { return detail::Bit(m_record.flags, 7); }
  bool GetFlagsBit8() const { return detail::Bit(m_record.flags, 8); }
  bool GetFlagsBit9() const { return detail::Bit(m_record.flags, 9); }
  bool GetFlagsBit10() const { return detail::Bit(m_record.flags, 10); }
  bool GetFlagsBit11() const { return detail::Bit(m_record.flags, 11); }
  bool GetFlagsBit12() const { return detail::Bit(m_record.flags, 12); }
  bool GetFlagsBit13() const { return detail::Bit(m_record.flags, 13); }
  bool GetFlagsBit14() const { return detail::Bit(m_record.flags, 14); }
  bool GetFlagsBit15() const { return detail::Bit(m_record.flags, 15); }
  bool GetFlagsBit16() const { return detail::Bit(m_record.flags, 16); }
  bool GetFlagsBit17() const { return detail::Bit(m_record.flags, 17); }
  bool GetFlagsBit18() const { return detail::Bit(m_record.flags, 18); }
  bool GetFlagsBit19() const { return detail::Bit(m_record.flags, 19); }
  bool GetFlagsBit20() const { return detail::Bit(m_record.flags, 20); }
  bool GetFlagsBit21() const { return detail::Bit(m_record.flags, 21); }

  /* Squelch in units: the field read as signed hundredths. */
  double GetSquelch() const { return detail::SignedWord(m_record.squelch) / 100.0; }
  /* Input i and I/O i are taken modulo 8. */
  uint16_t GetInputHoldOff(uint32_t input) const { return m_record.inputholdoff[input & 7u]; }
  uint8_t GetIOFlagsLow(uint32_t io) const { return static_cast<uint8_t>(m_record.ioflags[io & 7u] & 15u); }
  uint8_t GetIOFlagsHigh(uint32_t io) const { return static_cast<uint8_t>(m_record.ioflags[io & 7u] >> 4); }
  /* One-bit value i (modulo 4) of the byte at offset 92. */
  bool GetBit(uint32_t i) const { return detail::Bit(m_record.bits, i & 3u); }
  /* 4-bit value i (modulo 4) of the two bytes at offset 125, low nibble first. */
  uint8_t GetNibble(uint32_t i) const {
    uint8_t byte = m_record.nibbles[(i >> 1) & 1u];
    return static_cast<uint8_t>((i & 1u) ? (byte >> 4) : (byte & 15u));
  }

 protected:
  void TerminateTexts() { detail::TerminateText(m_record.name, sizeof(m_record.name)); }

  qbx_decoder_t m_record;
};

class CIOTerminal {
 public:
  explicit CIOTerminal(const qbx_ioterminal_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CIOTerminal() {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_ioterminal_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_ioterminal_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetOrder() const { return m_record.order; }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  bool GetFlagsBit2() const { return detail::Bit(m_record.flags, 2); }
  bool GetStatusFlagsBit0() const { return detail::Bit(m_record.statusflags, 0); }
  bool GetStatusFlagsBit1() const { return detail::Bit(m_record.statusflags, 1); }
  bool GetStatusFlagsBit2() const { return detail::Bit(m_record.statusflags, 2); }
  bool GetStatusFlagsBit3() const { return detail::Bit(m_record.statusflags, 3); }
  bool GetStatusFlagsBit4() const { return detail::Bit(m_record.statusflags, 4); }
  bool GetStatusFlagsBit5() const { return detail::Bit(m_record.statusflags, 5); }
  uint32_t GetXPos() const { return m_record.xpos; }
  uint32_t GetYPos() const { return m_record.ypos; }
  int32_t GetLatitude() const { return m_record.latitude; }
  int32_t GetLongitude() const { return m_record.longitude; }
  char* GetLatitudeString(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.latitude, buffer, size);
  }
  char* GetLongitudeString(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.longitude, buffer, size);
  }
  uint8_t GetSyncMethod() const { return m_record.syncmethod; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_ioterminal_t m_record;
};

class CModifyIOTerminal {
 public:
  explicit CModifyIOTerminal(qbx_ioterminal_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyIOTerminal() {}
  /* Does nothing on this class (a commit carries no key set here):
   * vkr_ioterminal_add_userdata sets a key in the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: vkr_ioterminal_remove_userdata
   * removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_ioterminal_t* GetModifyHandle() const { return m_handle; }
  void SetOrder(uint32_t order) {
    if (m_handle) m_handle->order = order;
  }
  void SetFlagsBit1(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 1, on);
  }
  void SetFlagsBit2(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 2, on);
  }
  void SetXPos(uint32_t x) {
    if (m_handle) m_handle->xpos = x;
  }
  void SetYPos(uint32_t y) {
    if (m_handle) m_handle->ypos = y;
  }
  void SetLatitude(int32_t latitude) {
    if (m_handle) m_handle->latitude = latitude;
  }
  void SetLongitude(int32_t longitude) {
    if (m_handle) m_handle->longitude = longitude;
  }
  void SetSyncMethod(uint8_t method) {
    if (m_handle) m_handle->syncmethod = method;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }

 protected:
  void SetModifyHandle(qbx_ioterminal_t* handle) { m_handle = handle; }

  qbx_ioterminal_t* m_handle;
};

class CLoop {
 public:
  explicit CLoop(const qbx_loop_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CLoop() {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_loop_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_loop_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetTwoWayId() const { return m_record.twowayid; }
  uint32_t GetOrder() const { return m_record.order; }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  bool GetFlagsBit2() const { return detail::Bit(m_record.flags, 2); }
  bool GetFlagsBit3() const { return detail::Bit(m_record.flags, 3); }
  uint32_t GetFlagsBits16To17() const { return (m_record.flags >> 16) & 3u; }
  bool GetStatusFlagsBit0() const { return detail::Bit(m_record.statusflags, 0); }
  bool GetStatusFlagsBit1() const { return detail::Bit(m_record.statusflags, 1); }
  bool GetStatusFlagsBit2() const { return detail::Bit(m_record.statusflags, 2); }
  bool GetStatusFlagsBit3() const { return detail::Bit(m_record.statusflags, 3); }
  bool GetStatusFlagsBit4() const { return detail::Bit(m_record.statusflags, 4); }
  bool GetStatusFlagsBit5() const { return detail::Bit(m_record.statusflags, 5); }
  bool GetStatusFlagsBit6() const { return detail::Bit(m_record.statusflags, 6); }
  uint32_t GetXPos() const { return m_record.xpos; }
  uint32_t GetYPos() const { return m_record.ypos; }
  int32_t GetLatitude0() const { return m_record.latitude0; }
  int32_t GetLatitude1() const { return m_record.latitude1; }
  int32_t GetLongitude0() const { return m_record.longitude0; }
  int32_t GetLongitude1() const { return m_record.longitude1; }
  char* GetLatitude0String(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.latitude0, buffer, size);
  }
  char* GetLatitude1String(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.latitude1, buffer, size);
  }
  char* GetLongitude0String(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.longitude0, buffer, size);
  }
  char* GetLongitude1String(char* buffer, uint32_t size) const {
    return CoordinateToString(m_record.longitude1, buffer, size);
  }
  uint8_t GetSyncMethod() const { return m_record.syncmethod; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_loop_t m_record;
};

class CModifyLoop {
 public:
  explicit CModifyLoop(qbx_loop_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyLoop() {}
  /* Does nothing on this class (a commit carries no key set here):
   * vkr_loop_add_userdata sets a key in the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: vkr_loop_remove_userdata
   * removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_loop_t* GetModifyHandle() const { return m_handle; }
  void SetTwoWayId(uint32_t id) {
    if (m_handle) m_handle->twowayid = id;
  }
  void SetOrder(uint32_t order) {
    if (m_handle) m_handle->order = order;
  }
  void SetFlagsBit1(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 1, on);
  }
  void SetFlagsBit2(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 2, on);
  }
  void SetFlagsBit3(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 3, on);
  }
  /* value & 3 into flags bits 16 and 17. */
  void SetFlagsBits16To17(uint32_t value) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 16, 3u, value);
  }
  void SetXPos(uint32_t x) {
    if (m_handle) m_handle->xpos = x;
  }
  void SetYPos(uint32_t y) {
    if (m_handle) m_handle->ypos = y;
  }
  void SetLatitude0(int32_t value) {
    if (m_handle) m_handle->latitude0 = value;
  }
  void SetLatitude1(int32_t value) {
    if (m_handle) m_handle->latitude1 = value;
  }
  void SetLongitude0(int32_t value) {
    if (m_handle) m_handle->longitude0 = value;
  }
  void SetLongitude1(int32_t value) {
    if (m_handle) m_handle->longitude1 = value;
  }
  void SetSyncMethod(uint8_t method) {
    if (m_handle) m_handle->syncmethod = method;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }

 protected:
  void SetModifyHandle(qbx_loop_t* handle) { m_handle = handle; }

  qbx_loop_t* m_handle;
};

class CTransponder {
 public:
  explicit CTransponder(const qbx_transponder_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CTransponder() {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_transponder_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_transponder_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetShortId() const { return m_record.shortid; }
  bool HasShortId() const { return m_record.shortid != 0xFFFFFFFFu; }
  uint32_t GetGroupId() const { return m_record.groupid; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  bool GetFlagsBit2() const { return detail::Bit(m_record.flags, 2); }
  bool GetFlagsBit3() const { return detail::Bit(m_record.flags, 3); }
  bool GetFlagsBit4() const { return detail::Bit(m_record.flags, 4); }
  bool GetFlagsBit5() const { return detail::Bit(m_record.flags, 5); }
  bool GetFlagsBit6() const { return detail::Bit(m_record.flags, 6); }
  uint32_t GetFlagsBits16To19() const { return (m_record.flags >> 16) & 15u; }
  uint32_t GetFlagsBits20To23() const { return (m_record.flags >> 20) & 15u; }
  uint32_t GetLastActivityDate() const { return m_record.lastactivitydate; }
  /* The last-activity date as a time: days x 86400000000 us. INT64_MAX for
   * none (all ones) and for a date too far out for a 64-bit time. */
  int64_t GetLastActivityTime() const {
    const int64_t kDay = 86400000000LL;
    if (m_record.lastactivitydate == 0xFFFFFFFFu || m_record.lastactivitydate > INT64_MAX / kDay) return INT64_MAX;
    return static_cast<int64_t>(m_record.lastactivitydate) * kDay;
  }
  const char* GetLabel() const { return m_record.label; }
  bool HasLabel() const { return m_record.label[0] != 0; }

 protected:
  void TerminateTexts() { detail::TerminateText(m_record.label, sizeof(m_record.label)); }

  qbx_transponder_t m_record;
};

class CModifyTransponder {
 public:
  explicit CModifyTransponder(qbx_transponder_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyTransponder() {}
  /* Does nothing on this class (a commit carries no key set here):
   * vkr_transponder_add_userdata sets a key in the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: vkr_transponder_remove_userdata
   * removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_transponder_t* GetModifyHandle() const { return m_handle; }
  void SetShortId(uint32_t shortid) {
    if (m_handle) m_handle->shortid = shortid;
  }
  void SetGroupId(uint32_t groupid) {
    if (m_handle) m_handle->groupid = groupid;
  }
  /* value & 15 into flags bits 16 to 19. */
  void SetFlagsBits16To19(uint32_t value) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 16, 15u, value);
  }
  /* value & 15 into flags bits 20 to 23. */
  void SetFlagsBits20To23(uint32_t value) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 20, 15u, value);
  }
  void SetLabel(const char* text) {
    if (m_handle) detail::CopyText(m_handle->label, sizeof(m_handle->label), text);
  }

 protected:
  void SetModifyHandle(qbx_transponder_t* handle) { m_handle = handle; }

  qbx_transponder_t* m_handle;
};

class CTransponderGroup {
 public:
  explicit CTransponderGroup(const qbx_transpondergroup_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CTransponderGroup() {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_transpondergroup_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_transpondergroup_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetFlags() const { return m_record.flags; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_transpondergroup_t m_record;
};

class CModifyTransponderGroup {
 public:
  explicit CModifyTransponderGroup(qbx_transpondergroup_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyTransponderGroup() {}
  /* Does nothing on this class (a commit carries no key set here):
   * vkr_transpondergroup_add_userdata sets a key in the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: vkr_transpondergroup_remove_userdata
   * removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_transpondergroup_t* GetModifyHandle() const { return m_handle; }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }

 protected:
  void SetModifyHandle(qbx_transpondergroup_t* handle) { m_handle = handle; }

  qbx_transpondergroup_t* m_handle;
};

/* ---- Event data ---- */

class CPassing {
 public:
  explicit CPassing(const qbx_passing_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CPassing() {}

  const qbx_passing_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetFlagsBits6To8() const { return (m_record.flags >> 6) & 7u; }
  bool GetFlagsBit10() const { return detail::Bit(m_record.flags, 10); }
  bool GetFlagsBit13() const { return detail::Bit(m_record.flags, 13); }
  bool GetFlagsBit14() const { return detail::Bit(m_record.flags, 14); }
  bool GetFlagsBit15() const { return detail::Bit(m_record.flags, 15); }
  /* UTC offset in seconds (flags bits 16-23: signed quarter hours). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 16); }
  /* Transponder type (flags bits 24-27), as qbx_transponder_type_to_string names it. */
  uint32_t GetTransponderType() const { return (m_record.flags >> 24) & 15u; }
  /* Byte i (modulo 4) of the user flags. */
  uint8_t GetUserFlags(uint32_t i) const { return static_cast<uint8_t>(m_record.userflags >> (8u * (i & 3u))); }
  double GetStrength() const { return m_record.strength / 100.0; }
  uint16_t GetHits() const { return m_record.hits; }

 protected:
  qbx_passing_t m_record;
};

class CModifyPassing {
 public:
  explicit CModifyPassing(qbx_passing_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyPassing() {}

  qbx_passing_t* GetModifyHandle() const { return m_handle; }
  /* Byte i (modulo 4) of the user flags. */
  void SetUserFlags(uint32_t i, uint8_t value) {
    if (m_handle) m_handle->userflags = detail::WithBits(m_handle->userflags, 8u * (i & 3u), 0xFFu, value);
  }

 protected:
  void SetModifyHandle(qbx_passing_t* handle) { m_handle = handle; }

  qbx_passing_t* m_handle;
};

class CPassingFirstContact {
 public:
  explicit CPassingFirstContact(const qbx_passingfirstcontact_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CPassingFirstContact() {}

  const qbx_passingfirstcontact_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  /* Transponder type: flags bits 0-3. */
  uint32_t GetTransponderType() const { return m_record.flags & 15u; }
  /* UTC offset in seconds (flags bits 16-23). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 16); }

 protected:
  qbx_passingfirstcontact_t m_record;
};

class CManualEvent {
 public:
  explicit CManualEvent(const qbx_manualevent_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CManualEvent() {}

  const qbx_manualevent_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  /* The application's 64-bit value ("userdata"). */
  int64_t GetUserData() const { return m_record.userdata; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  /* Flags bits 8-15. */
  uint8_t GetFlagsByte1() const { return static_cast<uint8_t>(m_record.flags >> 8); }
  /* UTC offset in seconds (flags bits 16-23). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 16); }
  /* Byte i (modulo 4) of the user flags. */
  uint8_t GetUserFlags(uint32_t i) const { return static_cast<uint8_t>(m_record.userflags >> (8u * (i & 3u))); }

 protected:
  qbx_manualevent_t m_record;
};

class CModifyManualEvent {
 public:
  explicit CModifyManualEvent(qbx_manualevent_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyManualEvent() {}

  qbx_manualevent_t* GetModifyHandle() const { return m_handle; }
  void SetUtcTime(int64_t utctime) {
    if (m_handle) m_handle->utctime = utctime;
  }
  void SetUserData(int64_t userdata) {
    if (m_handle) m_handle->userdata = userdata;
  }
  /* Flags bits 8-15; the other bits stay. */
  void SetFlagsByte1(uint8_t value) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 8, 0xFFu, value);
  }
  /* Byte i (modulo 4) of the user flags. */
  void SetUserFlags(uint32_t i, uint8_t value) {
    if (m_handle) m_handle->userflags = detail::WithBits(m_handle->userflags, 8u * (i & 3u), 0xFFu, value);
  }

 protected:
  void SetModifyHandle(qbx_manualevent_t* handle) { m_handle = handle; }

  qbx_manualevent_t* m_handle;
};

class CTwoWayMessage {
 public:
  explicit CTwoWayMessage(const qbx_twowaymessage_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CTwoWayMessage() {}

  const qbx_twowaymessage_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetRequestId() const { return m_record.requestid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  /* The signed value at offset 44, in units (hundredths / 100). */
  double GetValue() const { return m_record.value / 100.0; }
  uint16_t GetTimeToExpire() const { return m_record.timetoexpire; }
  uint32_t GetFlagsBits0To1() const { return m_record.flags & 3u; }
  bool GetFlagsBit2() const { return detail::Bit(m_record.flags, 2); }
  bool GetFlagsBit3() const { return detail::Bit(m_record.flags, 3); }
  /* Transponder type: flags bits 8-11. */
  uint32_t GetTransponderType() const { return (m_record.flags >> 8) & 15u; }
  /* UTC offset in seconds (flags bits 24-31). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 24); }
  /* The 12 bytes of the raw frame area. */
  const uint8_t* GetFrame() const { return m_record.canframe; }
  /* The CAN frame (see QBX::GetCan): length at most 8. */
  void GetCan(uint32_t& id, uint32_t& remote_request, uint32_t& length, const uint8_t*& data) const {
    QBX::GetCan(&m_record, &id, &remote_request, &length, &data);
  }
  uint32_t GetCanId() const {
    uint32_t id = 0;
    QBX::GetCan(&m_record, &id, nullptr, nullptr, nullptr);
    return id;
  }
  bool GetCanRemoteRequest() const {
    uint32_t rtr = 0;
    QBX::GetCan(&m_record, nullptr, &rtr, nullptr, nullptr);
    return rtr != 0;
  }
  uint32_t GetCanDataLength() const {
    uint32_t length = 0;
    QBX::GetCan(&m_record, nullptr, nullptr, &length, nullptr);
    return length;
  }
  const uint8_t* GetCanData() const { return m_record.canframe + 2; }

 protected:
  qbx_twowaymessage_t m_record;
};

class CModifyTwoWayMessage {
 public:
  explicit CModifyTwoWayMessage(qbx_twowaymessage_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyTwoWayMessage() {}

  qbx_twowaymessage_t* GetModifyHandle() const { return m_handle; }
  void SetTransponderId(uint32_t transponderid) {
    if (m_handle) m_handle->transponderid = transponderid;
  }
  void SetTransponderShortId(uint32_t shortid) {
    if (m_handle) m_handle->transpondershortid = shortid;
  }
  void SetTimeToExpire(uint16_t value) {
    if (m_handle) m_handle->timetoexpire = value;
  }
  /* type & 15 into flags bits 8-11. */
  void SetTransponderType(uint32_t type) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 8, 15u, type);
  }
  /* Up to 12 raw bytes into the frame area. */
  void SetFrame(const uint8_t* bytes, uint32_t count) { SetCanFrame(m_handle, bytes, count); }
  /* The CAN frame (see QBX::SetCan). */
  void SetCan(uint32_t id, uint32_t remote_request, uint32_t length, const uint8_t* data) {
    QBX::SetCan(m_handle, id, remote_request, length, data);
  }

 protected:
  void SetModifyHandle(qbx_twowaymessage_t* handle) { m_handle = handle; }

  qbx_twowaymessage_t* m_handle;
};

class CAuxEvent {
 public:
  explicit CAuxEvent(const qbx_auxevent_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CAuxEvent() {}

  const qbx_auxevent_t* GetRecord() const { return &m_record; }
  int64_t GetDecoderId() const { return m_record.decoderid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  /* Flags bits 0-7, a number. */
  uint8_t GetFlagsByte0() const { return static_cast<uint8_t>(m_record.flags); }
  bool GetFlagsBit8() const { return detail::Bit(m_record.flags, 8); }
  bool GetFlagsBit9() const { return detail::Bit(m_record.flags, 9); }
  bool GetFlagsBit10() const { return detail::Bit(m_record.flags, 10); }
  bool GetFlagsBit11() const { return detail::Bit(m_record.flags, 11); }
  /* UTC offset in seconds (flags bits 16-23). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 16); }

 protected:
  qbx_auxevent_t m_record;
};

class CAuxStatus {
 public:
  explicit CAuxStatus(const qbx_auxstatus_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CAuxStatus() {}

  const qbx_auxstatus_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  int64_t GetDecoderId() const { return m_record.decoderid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint8_t GetInputs() const { return m_record.input; }
  uint32_t GetOutputs() const { return m_record.output; }
  /* Input n and output n are taken modulo 8, analog channel n modulo 4. */
  bool GetInput(uint32_t n) const { return detail::Bit(m_record.input, n & 7u); }
  uint32_t GetOutput(uint32_t n) const { return (m_record.output >> (4u * (n & 7u))) & 15u; }
  uint8_t GetAnalogInRaw(uint32_t n) const { return static_cast<uint8_t>(m_record.analog_in >> (8u * (n & 3u))); }
  uint8_t GetAnalogOutRaw(uint32_t n) const { return static_cast<uint8_t>(m_record.analog_out >> (8u * (n & 3u))); }
  double GetAnalogIn(uint32_t n) const { return GetAnalogInRaw(n) / 11.087; }
  double GetAnalogOut(uint32_t n) const { return GetAnalogOutRaw(n) / 11.087; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  /* UTC offset in seconds (flags bits 16-23). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 16); }

 protected:
  qbx_auxstatus_t m_record;
};

class CDriverInfo {
 public:
  explicit CDriverInfo(const qbx_driverinfo_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CDriverInfo() {}

  const qbx_driverinfo_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetDriverId() const { return m_record.driverid; }
  int64_t GetUtcBeginTime() const { return m_record.utcbegintime; }
  int64_t GetUtcEndTime() const { return m_record.utcendtime; }
  /* Local times: INT64_MAX stays INT64_MAX (open), else UTC plus the offset. */
  int64_t GetBeginTimeOfDay() const {
    return m_record.utcbegintime == INT64_MAX ? INT64_MAX : AddUtcOffset(m_record.utcbegintime, GetUtcOffset());
  }
  int64_t GetEndTimeOfDay() const {
    return m_record.utcendtime == INT64_MAX ? INT64_MAX : AddUtcOffset(m_record.utcendtime, GetUtcOffset());
  }
  /* UTC offset in seconds (flags bits 8-15). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 8); }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }

 protected:
  qbx_driverinfo_t m_record;
};

class CLoopStatus {
 public:
  explicit CLoopStatus(const qbx_loopstatus_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CLoopStatus() {}

  const qbx_loopstatus_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  /* UTC offset in seconds (flags bits 8-15), and that byte as it is. */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 8); }
  uint8_t GetUtcOffsetRaw() const { return static_cast<uint8_t>(m_record.flags >> 8); }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  double GetTriggerStrength() const { return m_record.trigger_strength / 100.0; }
  bool HasTriggerStrength() const { return static_cast<uint16_t>(m_record.trigger_strength) != 0xFFFFu; }
  double GetTriggerTemperature() const { return m_record.trigger_temperature / 10.0; }
  bool HasTriggerTemperature() const { return static_cast<uint16_t>(m_record.trigger_temperature) != 0xFFFFu; }
  double GetNoiseTwoWay() const { return -(m_record.noise_twoway * 0.5); }
  bool HasNoiseTwoWay() const { return m_record.noise_twoway != 0xFFu; }
  double GetNoiseOrbin() const { return -(m_record.noise_orbin * 0.5); }
  bool HasNoiseOrbin() const { return m_record.noise_orbin != 0xFFu; }

 protected:
  qbx_loopstatus_t m_record;
};

class CTransponderStatus {
 public:
  explicit CTransponderStatus(const qbx_transponderstatus_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CTransponderStatus() {}

  const qbx_transponderstatus_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint8_t GetVersion() const { return m_record.version; }
  double GetNoise() const { return m_record.noise / 2.45 - 97.0; }
  double GetStrength() const { return m_record.strength / 2.45 - 97.0; }
  double GetVoltage() const { return m_record.voltage / 10.0; }
  double GetBatteryVoltage() const { return m_record.batteryvoltage / 10.0; }
  double GetTemperature() const { return m_record.temperature; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  uint32_t GetFlagsBits8To9() const { return (m_record.flags >> 8) & 3u; }
  /* UTC offset in seconds (flags bits 24-31). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(m_record.flags >> 24); }
  bool IsVersionAtLeast24() const { return m_record.version >= 24; }
  /* Below 7.0 V; only transponders of version 24 or more tell. */
  bool IsLowVoltage() const { return IsVersionAtLeast24() && m_record.voltage < 70; }
  /* 255 and 65535 (none) below version 24. */
  uint8_t GetBatteryLevel() const {
    return IsVersionAtLeast24() ? static_cast<uint8_t>(((m_record.batteryinfo >> 2) & 7u) * 20u) : 0xFFu;
  }
  uint16_t GetBatteryValue() const {
    return IsVersionAtLeast24() ? static_cast<uint16_t>((m_record.batteryinfo >> 5) * 10u) : 0xFFFFu;
  }

 protected:
  qbx_transponderstatus_t m_record;
};

class CDecoderStatus {
 public:
  explicit CDecoderStatus(const qbx_decoderstatus_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CDecoderStatus() {}

  const qbx_decoderstatus_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  int64_t GetDecoderId() const { return m_record.decoderid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  double GetTemperature() const { return m_record.temperature; }
  double GetVoltage() const { return m_record.voltage / 10.0; }
  double GetNoiseTwoWay() const { return -(m_record.noise_twoway * 0.5); }
  bool HasNoiseTwoWay() const { return m_record.noise_twoway != 0xFFu; }
  double GetNoiseOrbin() const { return -(m_record.noise_orbin * 0.5); }
  bool HasNoiseOrbin() const { return m_record.noise_orbin != 0xFFu; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  bool GetFlagsBit1() const { return detail::Bit(m_record.flags, 1); }
  /* UTC offset in seconds (flags bits 8-15). */
  int32_t GetUtcOffset() const { return detail::QuarterHoursToSeconds(static_cast<uint32_t>(m_record.flags) >> 8); }
  uint32_t GetGpsNumber() const { return static_cast<uint32_t>(m_record.gps) >> 2; }
  bool GetGpsFlag() const { return detail::Bit(m_record.gps, 1); }

 protected:
  qbx_decoderstatus_t m_record;
};

}  // namespace QBX

#endif /* KESTRO_SDK_DECODER_CLASSES_H */
