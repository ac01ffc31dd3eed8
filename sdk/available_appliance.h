// CSDKAvailableAppliance: one entry of a library instance's appliance list,
// the public appliance record (QBX::CAvailableAppliance) in an object the
// instance owns. ParseApplianceTxt fills a record from a discovered service.
//
// Threads: application thread only (the instance's pump and the exports).
#pragma once

#include "kestro_sdk_appliance_classes.h"
#include "transport/available_service.h"

class CSDKAvailableAppliance : public QBX::CAvailableAppliance {
 public:
  // A zeroed record.
  CSDKAvailableAppliance() : QBX::CAvailableAppliance(nullptr) {}
  ~CSDKAvailableAppliance() override = default;
  CSDKAvailableAppliance(const CSDKAvailableAppliance&) = delete;
  CSDKAvailableAppliance& operator=(const CSDKAvailableAppliance&) = delete;

  qbx_appliance_t* MutableRecord() { return &m_record; }
  // The 288 bytes of a received record; every text is forced to end inside
  // its field, since the application gets bare pointers to them.
  void CopyRecord(const void* bytes);
};

// Fills the appliance from the service: key, address and port always; the
// texts and numbers of the TXT keys hst, rel, sys, tim, bld and mod when
// present (a text too long for its field leaves the field empty; a number
// that does not read leaves its field); flags bit 0 set exactly when "ver"
// is the library's manager versions text, else cleared.
void ParseApplianceTxt(CSDKAvailableAppliance& appliance, const CAvailableService& service);
