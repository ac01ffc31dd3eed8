/* The QBX classes over the records of kestro_sdk_track.h. C++ only;
 * included by kestro_sdk.h when compiled as C++.
 *
 * Construct a read-only class from a record pointer (the record is copied,
 * its texts made to end inside their fields) or from NULL (zeroed); its
 * getters give the fields. The CModify... classes, constructed from a modify
 * handle, write into the record that the handle points at; text setters
 * zero the field and keep at most its size minus one characters. User data
 * and a segment's bitmask live in the library's own objects: a class made
 * by the application has none (the exported vkr_*_userdata and
 * vkr_segment_bitmask_* functions reach them). Everything here is inline,
 * keeps no state, and may be called from any thread on the record it is
 * given. */
#ifndef KESTRO_SDK_TRACK_CLASSES_H
#define KESTRO_SDK_TRACK_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_track_classes.h holds C++ classes; a C program includes kestro_sdk_track.h"
#endif

#include "kestro_sdk_classes.h"
#include "kestro_sdk_track.h"

namespace QBX {

namespace detail {

/* What every read-only track class holds: the record, copied or zeroed, and
 * the two ids every track record carries. */
template <typename Record>
class CTrackRecord {
 public:
  virtual ~CTrackRecord() {}
  const Record* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }

 protected:
  explicit CTrackRecord(const Record* record) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }

  Record m_record;
};

/* What every editable track class holds: the modify handle, the record of
 * a pending copy that the setters write into (NULL: they do nothing), and
 * the user-data edits of the library's pending copy. */
template <typename Record>
class CTrackModify {
 public:
  virtual ~CTrackModify() {}
  /* Does nothing on this class (a commit carries no key set here): the
   * kind's vkr_*_add_userdata (vkr_sector_add_userdata, ...) sets a key in
   * the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: the kind's
   * vkr_*_remove_userdata removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }
  Record* GetModifyHandle() const { return m_handle; }

 protected:
  explicit CTrackModify(Record* handle) : m_handle(handle) {}
  void SetModifyHandle(Record* handle) { m_handle = handle; }

  Record* m_handle;
};

}  // namespace detail

class CSector : public detail::CTrackRecord<qbx_sector_t> {
 public:
  explicit CSector(const qbx_sector_t* record = nullptr) : CTrackRecord(record) {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }
  /* Always false on this class: user data live in the library's own
   * objects; vkr_sector_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  uint32_t GetOrder() const { return m_record.order; }
  uint32_t GetEntryLoopId() const { return m_record.entryloopid; }
  uint32_t GetExitLoopId() const { return m_record.exitloopid; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }
};

class CModifySector : public detail::CTrackModify<qbx_sector_t> {
 public:
  explicit CModifySector(qbx_sector_t* handle = nullptr) : CTrackModify(handle) {}
  void SetTrackSolutionId(uint32_t id) {
    if (m_handle) m_handle->tracksolutionid = id;
  }
  void SetFlagsBit0(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 0, on);
  }
  void SetOrder(uint32_t order) {
    if (m_handle) m_handle->order = order;
  }
  void SetEntryLoopId(uint32_t id) {
    if (m_handle) m_handle->entryloopid = id;
  }
  void SetExitLoopId(uint32_t id) {
    if (m_handle) m_handle->exitloopid = id;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
};

class CSegment : public detail::CTrackRecord<qbx_segment_t> {
 public:
  explicit CSegment(const qbx_segment_t* record = nullptr) : CTrackRecord(record) {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }
  /* Whether the bitmask holds the point (x, y) of its rectangle, relative to
   * the rectangle's top left corner (not map coordinates); false without a
   * bitmask, outside the rectangle or beyond the bytes held. */
  virtual bool BitmaskBitIsSet(uint16_t /*x*/, uint16_t /*y*/) const { return false; }
  /* Always false on this class: user data live in the library's own
   * objects; vkr_segment_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  int64_t GetLength() const { return m_record.length; }
  uint32_t GetLoopId1() const { return m_record.loopid1; }
  uint32_t GetLoopId2() const { return m_record.loopid2; }
  uint16_t GetBitmaskX() const { return m_record.bitmaskx; }
  uint16_t GetBitmaskY() const { return m_record.bitmasky; }
  uint16_t GetBitmaskWidth() const { return m_record.bitmaskwidth; }
  uint16_t GetBitmaskHeight() const { return m_record.bitmaskheight; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }
};

class CModifySegment : public detail::CTrackModify<qbx_segment_t> {
 public:
  explicit CModifySegment(qbx_segment_t* handle = nullptr) : CTrackModify(handle) {}
  /* A new, zeroed bitmask over the rectangle whose top left corner is (x, y)
   * on the map (width rounded up to a multiple of 8). */
  virtual void BitmaskCreate(uint16_t /*x*/, uint16_t /*y*/, uint16_t /*width*/, uint16_t /*height*/) {}
  /* Sets the bit of the point (x, y) relative to the rectangle's top left
   * corner (not map coordinates); false without a bitmask or outside it. */
  virtual bool BitmaskSetBit(uint16_t /*x*/, uint16_t /*y*/) { return false; }

  void SetLength(int64_t length) {
    if (m_handle) m_handle->length = length;
  }
  void SetLoopId1(uint32_t id) {
    if (m_handle) m_handle->loopid1 = id;
  }
  void SetLoopId2(uint32_t id) {
    if (m_handle) m_handle->loopid2 = id;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
};

class CSegmentDiagSettings : public detail::CTrackRecord<qbx_segmentdiagsettings_t> {
 public:
  explicit CSegmentDiagSettings(const qbx_segmentdiagsettings_t* record = nullptr) : CTrackRecord(record) {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_segmentdiagsettings_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  int64_t GetMinimumDuration() const { return m_record.minimumduration; }
  int64_t GetMaximumDuration() const { return m_record.maximumduration; }
  uint32_t GetSegmentId() const { return m_record.segmentid; }
  uint32_t GetTransponderGroupId() const { return m_record.transpondergroupid; }
};

class CModifySegmentDiagSettings : public detail::CTrackModify<qbx_segmentdiagsettings_t> {
 public:
  explicit CModifySegmentDiagSettings(qbx_segmentdiagsettings_t* handle = nullptr) : CTrackModify(handle) {}

  void SetMinimumDuration(int64_t duration) {
    if (m_handle) m_handle->minimumduration = duration;
  }
  void SetMaximumDuration(int64_t duration) {
    if (m_handle) m_handle->maximumduration = duration;
  }
  void SetSegmentId(uint32_t id) {
    if (m_handle) m_handle->segmentid = id;
  }
  void SetTransponderGroupId(uint32_t id) {
    if (m_handle) m_handle->transpondergroupid = id;
  }
};

class CSequence : public detail::CTrackRecord<qbx_sequence_t> {
 public:
  explicit CSequence(const qbx_sequence_t* record = nullptr) : CTrackRecord(record) {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }
  /* Always false on this class: user data live in the library's own
   * objects; vkr_sequence_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }
  uint32_t GetWeight() const { return m_record.weight; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }
};

class CModifySequence : public detail::CTrackModify<qbx_sequence_t> {
 public:
  explicit CModifySequence(qbx_sequence_t* handle = nullptr) : CTrackModify(handle) {}

  void SetTrackSolutionId(uint32_t id) {
    if (m_handle) m_handle->tracksolutionid = id;
  }
  void SetWeight(uint32_t weight) {
    if (m_handle) m_handle->weight = weight;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
};

class CSequenceSegment : public detail::CTrackRecord<qbx_sequencesegment_t> {
 public:
  explicit CSequenceSegment(const qbx_sequencesegment_t* record = nullptr) : CTrackRecord(record) {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_sequencesegment_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }
  uint32_t GetSequenceId() const { return m_record.sequenceid; }
  uint32_t GetSegmentId() const { return m_record.segmentid; }
  uint32_t GetOrder() const { return m_record.order; }
  uint32_t GetEntryLoopId() const { return m_record.entryloopid; }
  uint32_t GetExitLoopId() const { return m_record.exitloopid; }
  uint8_t GetStatus() const { return m_record.status; }
};

class CModifySequenceSegment : public detail::CTrackModify<qbx_sequencesegment_t> {
 public:
  explicit CModifySequenceSegment(qbx_sequencesegment_t* handle = nullptr) : CTrackModify(handle) {}

  void SetTrackSolutionId(uint32_t id) {
    if (m_handle) m_handle->tracksolutionid = id;
  }
  void SetSequenceId(uint32_t id) {
    if (m_handle) m_handle->sequenceid = id;
  }
  void SetSegmentId(uint32_t id) {
    if (m_handle) m_handle->segmentid = id;
  }
  void SetOrder(uint32_t order) {
    if (m_handle) m_handle->order = order;
  }
  void SetEntryLoopId(uint32_t id) {
    if (m_handle) m_handle->entryloopid = id;
  }
  void SetExitLoopId(uint32_t id) {
    if (m_handle) m_handle->exitloopid = id;
  }
  void SetStatus(uint8_t status) {
    if (m_handle) m_handle->status = status;
  }
};

class CTrackSolution : public detail::CTrackRecord<qbx_tracksolution_t> {
 public:
  explicit CTrackSolution(const qbx_tracksolution_t* record = nullptr) : CTrackRecord(record) {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }
  /* Always false on this class: user data live in the library's own
   * objects; vkr_tracksolution_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  int64_t GetLength() const { return m_record.length; }
  uint32_t GetGroupId() const { return m_record.groupid; }
  bool GetFlagsBit0() const { return detail::Bit(m_record.flags, 0); }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }
};

class CModifyTrackSolution : public detail::CTrackModify<qbx_tracksolution_t> {
 public:
  explicit CModifyTrackSolution(qbx_tracksolution_t* handle = nullptr) : CTrackModify(handle) {}

  void SetLength(int64_t length) {
    if (m_handle) m_handle->length = length;
  }
  void SetGroupId(uint32_t id) {
    if (m_handle) m_handle->groupid = id;
  }
  void SetFlagsBit0(bool on) {
    if (m_handle) m_handle->flags = detail::WithBit(m_handle->flags, 0, on);
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }
};

class CTrackSolutionGroup : public detail::CTrackRecord<qbx_tracksolutiongroup_t> {
 public:
  explicit CTrackSolutionGroup(const qbx_tracksolutiongroup_t* record = nullptr) : CTrackRecord(record) {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }
  /* Always false on this class: user data live in the library's own
   * objects; vkr_tracksolutiongroup_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }
};

class CModifyTrackSolutionGroup : public detail::CTrackModify<qbx_tracksolutiongroup_t> {
 public:
  explicit CModifyTrackSolutionGroup(qbx_tracksolutiongroup_t* handle = nullptr) : CTrackModify(handle) {}

  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
};

}  // namespace QBX

#endif /* KESTRO_SDK_TRACK_CLASSES_H */
