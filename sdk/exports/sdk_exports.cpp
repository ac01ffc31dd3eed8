// Exported library-level functions: argument checks and forwarding only.
#include "foundation/trace.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/library.h"

using exports::SdkOf;

// The handle is the pointer from AllocInstance, cast, and SdkOf casts it back to CKestroClientSDK,
// so both casts have to keep agreeing on the same pointer.
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_alloc(const char* name, void* context) {
  return reinterpret_cast<qbx_sdk_t*>(AllocInstance(name, context));
}

// Since SdkOf gives null for a handle already freed, a second dealloc of it does nothing.
QBX_API void QBX_CALL qbx_sdk_dealloc(qbx_sdk_t* sdk) {
  if (CKestroClientSDK* instance = SdkOf(sdk)) DeallocInstance(instance);
}

// The handle is ignored: the redirect is set through a free function, not on an instance, so the
// call works with a NULL handle too. The flag comes back unchanged.
QBX_API uint8_t QBX_CALL qbx_sdk_redirect_to_stderr(qbx_sdk_t*, uint8_t flag) {
  SetTraceRedirect(flag);
  return flag;
}

QBX_API void QBX_CALL qbx_sdk_messagequeue_process(qbx_sdk_t* sdk, uint32_t wait, int64_t timeout) {
  // Any nonzero wait counts as true; the timeout is passed on as it is, negative values included.
  if (CKestroClientSDK* instance = SdkOf(sdk)) instance->ProcessMessageQueue(wait != 0, timeout);
}

// Returning the handle itself lets the caller tell success from a rejected handle, which gives
// NULL. The two setters below follow the same rule.
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_messagequeue(qbx_sdk_t* sdk, qbx_notify_messagequeue_t callback) {
  CKestroClientSDK* instance = SdkOf(sdk);
  if (!instance) return nullptr;
  instance->SetMessageQueueCallback(callback);
  return sdk;
}

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_appliance(qbx_sdk_t* sdk, qbx_notify_appliance_t callback) {
  CKestroClientSDK* instance = SdkOf(sdk);
  if (!instance) return nullptr;
  instance->SetApplianceCallback(callback);
  return sdk;
}

QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_verify_appliance(qbx_sdk_t* sdk, qbx_notify_verify_appliance_t callback) {
  CKestroClientSDK* instance = SdkOf(sdk);
  if (!instance) return nullptr;
  instance->SetVerifyCallback(callback);
  return sdk;
}

QBX_API bool QBX_CALL qbx_sdk_appliance_verify(qbx_sdk_t* sdk, const char* host) {
  CKestroClientSDK* instance = SdkOf(sdk);
  // The order matters: host is tested before the call, so VerifyAppliance is not reached with a
  // null instance or a null host.
  return instance && host && instance->VerifyAppliance(host);
}

QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_head(qbx_sdk_t* sdk) {
  CKestroClientSDK* instance = SdkOf(sdk);
  return instance ? instance->GetFirstAppliance() : nullptr;
}

// No position is passed in, so the instance keeps the place of the walk that get_head begins; two
// interleaved walks on one instance would share it.
QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_next(qbx_sdk_t* sdk) {
  CKestroClientSDK* instance = SdkOf(sdk);
  return instance ? instance->GetNextAppliance() : nullptr;
}

QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_find(qbx_sdk_t* sdk, int64_t key) {
  CKestroClientSDK* instance = SdkOf(sdk);
  return instance ? instance->FindAppliance(key) : nullptr;
}

QBX_API uint32_t QBX_CALL qbx_sdk_appliance_get_count(qbx_sdk_t* sdk) {
  CKestroClientSDK* instance = SdkOf(sdk);
  // 0 stands for a rejected handle as well as for an instance without appliances.
  return instance ? instance->GetApplianceCount() : 0;
}
