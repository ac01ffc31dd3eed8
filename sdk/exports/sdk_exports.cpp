// Exported library-level functions: argument checks and forwarding only.
#include "foundation/trace.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/library.h"

using exports::SdkOf;

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_alloc(const char* name, void* context) {
  return reinterpret_cast<qbx_sdk_t*>(AllocInstance(name, context));
}

QBX_API void QBX_CALL qbx_sdk_dealloc(qbx_sdk_t* sdk) {
  if (!sdk) return;
  DeallocInstance(SdkOf(sdk));
}

QBX_API uint8_t QBX_CALL qbx_sdk_redirect_to_stderr(qbx_sdk_t*, uint8_t flag) {
  SetTraceRedirect(flag);
  return flag;
}

QBX_API void QBX_CALL qbx_sdk_messagequeue_process(qbx_sdk_t* sdk, uint32_t wait, int64_t timeout) {
  if (!sdk) return;
  SdkOf(sdk)->ProcessMessageQueue(wait != 0, timeout);
}

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_messagequeue(qbx_sdk_t* sdk, qbx_notify_messagequeue_t callback) {
  if (!sdk) return nullptr;
  SdkOf(sdk)->SetMessageQueueCallback(callback);
  return sdk;
}

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_appliance(qbx_sdk_t* sdk, qbx_notify_appliance_t callback) {
  if (!sdk) return nullptr;
  SdkOf(sdk)->SetApplianceCallback(callback);
  return sdk;
}

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_verify_appliance(qbx_sdk_t* sdk, qbx_notify_verify_appliance_t callback) {
  if (!sdk) return nullptr;
  SdkOf(sdk)->SetVerifyCallback(callback);
  return sdk;
}

QBX_API bool QBX_CALL qbx_sdk_appliance_verify(qbx_sdk_t* sdk, const char* host) {
  if (!sdk || !host) return false;
  return SdkOf(sdk)->VerifyAppliance(host);
}

QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_head(qbx_sdk_t* sdk) {
  if (!sdk) return nullptr;
  return SdkOf(sdk)->GetFirstAppliance();
}

QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_next(qbx_sdk_t* sdk) {
  if (!sdk) return nullptr;
  return SdkOf(sdk)->GetNextAppliance();
}

QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_find(qbx_sdk_t* sdk, int64_t key) {
  if (!sdk) return nullptr;
  return SdkOf(sdk)->FindAppliance(key);
}

QBX_API uint32_t QBX_CALL qbx_sdk_appliance_get_count(qbx_sdk_t* sdk) {
  if (!sdk) return 0;
  return SdkOf(sdk)->GetApplianceCount();
}
