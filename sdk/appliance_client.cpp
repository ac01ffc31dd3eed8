/*
 * Keeps the latest login and appliance records as private byte copies; each buffer is allocated on
 * the first store and overwritten in place after that, so a pointer from a getter later shows the
 * newer bytes.
 */
#include "sdk/appliance_client.h"

#include <cstring>

#include "platform/bounded_format.h"

CApplianceClient::CApplianceClient(void* context) : context_(context) {}

CApplianceClient::~CApplianceClient() = default;

// The message is owned from here on, so it must come from new.
void CApplianceClient::Post(CMessage* message) { delete message; }

void CApplianceClient::StoreLoginRecord(const uint8_t* record) {
  if (!login_record_) login_record_.reset(new uint8_t[kLoginRecordSize]);
  memcpy(login_record_.get(), record, kLoginRecordSize);
}

void CApplianceClient::StoreApplianceRecord(const uint8_t* record) {
  if (!appliance_record_) appliance_record_.reset(new uint8_t[sizeof(qbx_appliance_t)]);
  memcpy(appliance_record_.get(), record, sizeof(qbx_appliance_t));
}

void CApplianceClient::SetHost(const char* host) {
  platform::BoundedFormat(host_, sizeof(host_), "%s", host ? host : "");
}
