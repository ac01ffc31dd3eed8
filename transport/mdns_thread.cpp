/*
 * Follows and announces network services through the DNS-SD library on a thread of its own. A
 * request opens a DNS-SD operation and leaves an entry with its reference and socket; the idle
 * step polls these sockets and lets the library call the reply functions on this same thread. A
 * browse reply creates an instance entry and resolves it, the resolution starts an address and a
 * TXT query, and their records post found notifications to the owner. Browse and registration
 * entries have an empty name, instance entries never do. Replies may delete entries, so the code
 * checks an entry before using it again.
 */
#include "transport/mdns_thread.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/conversions.h"
#include "foundation/package.h"
#include "foundation/trace.h"
#include "platform/sockets.h"

namespace {
constexpr DNSServiceErrorType kNameConflict = -65548;
// A TXT item is one length byte and at most 255 bytes.
constexpr size_t kMaxTxtItem = 255;
// Keys of at most 15 characters and their terminator.
constexpr uint16_t kTxtKeySize = 16;

// Turns null into an empty text, because building a std::string from null or printing it with %s
// is undefined.
const char* Text(const char* text) { return text ? text : ""; }
}  // namespace

// ---- CMDNSClient --------------------------------------------------------------

CMDNSClient::CMDNSClient(CMDNSThread* owner, const std::string& name, const std::string& type,
                         const std::string& domain)
    : CAvailableService(IdFromName(name.c_str())), owner_(owner) {
  // The id is computed from the name alone, so it does not tell two types or domains apart; Find
  // compares all three texts.
  SetName(name);
  SetType(type);
  SetDomain(domain);
}

// ---- CMDNSThread: life ---------------------------------------------------------

CMDNSThread::CMDNSThread(CBaseMessageQueue* owner, uint16_t notification_service, uint32_t notification_base,
                         CDNSSDApi* api)
    : CHWLMessageThread(owner, false),
      notification_service_(notification_service),
      notification_base_(notification_base),
      api_(api ? api : CDNSSDApi::System()) {
  // Without the pair Stop still ends the thread, only after the wait.
  platform::CreateWakePair(&wake_read_, &wake_write_);
}

CMDNSThread::~CMDNSThread() {
  // The thread must be gone before the entries it serves.
  Stop();
  // The thread has ended, so no reply can run any more. The references go first, since the library
  // holds entry pointers as their context.
  for (CMDNSClient* entry : entries_) CancelAll(*entry);
  entries_.DeleteAll();
  // Closed last: until the thread is gone it polls the read end, and Post writes to the other.
  platform::CloseSocket(wake_read_);
  platform::CloseSocket(wake_write_);
}

// Builds the announced name as "name (id digits)". The thread reads these members without a lock,
// so the call belongs before Start, where the layer makes it.
void CMDNSThread::SetRegistration(const char* name, int64_t id, const CParameters& parameters) {
  char digits[16];
  uint64_t bits = static_cast<uint64_t>(id);
  FormatMacAddress(digits, sizeof(digits), static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), false);
  std::string text = std::string(Text(name)) + " (" + digits + ")";
  // The size counts a terminator, so one byte less remains for text; an overlong name is cut at
  // its end.
  if (text.size() > kRegistrationNameSize - 1) text.resize(kRegistrationNameSize - 1);
  registration_name_ = text;
  registration_parameters_ = parameters;
}

void CMDNSThread::OnStart() {
  OpenSharedMemory(false, GetPackageInstanceId());
  PostToOwner(new CMessage(notification_base_ + kNotifyStarted, notification_service_, 0, 0));
}

// With open sockets the first step does its own wait, then Pause adds a short one. A byte on the
// wake socket ends either early.
void CMDNSThread::OnIdle() {
  ProcessSockets();
  Pause(kPauseMilliseconds);
}

void CMDNSThread::Post(CMessage* message) {
  // The message must be queued before the byte is sent. The other way round the thread could wake,
  // find no request and sleep through the whole wait.
  CHWLMessageThread::Post(message);
  WakeUp();
}

void CMDNSThread::WakeUp() {
  if (wake_write_ < 0) return;
  const uint8_t byte = 1;
  // The result is not looked at: bytes still waiting in the pair wake the thread just as well.
  platform::Send(wake_write_, &byte, 1);
}

void CMDNSThread::Pause(int timeout_ms) {
  // Once a stop is requested, waiting would only delay the end of the thread.
  if (!IsRunning()) return;
  if (wake_read_ < 0) {
    // A poll without descriptors is a plain sleep, so without the pair a request waits until the
    // time is up.
    platform::Poll(nullptr, 0, timeout_ms);
    return;
  }
  struct pollfd wake = {wake_read_, POLLIN, 0};
  platform::Poll(&wake, 1, timeout_ms);
  uint8_t drain[64];
  // Several posts leave several bytes. All are taken at once, or the leftovers would cut the next
  // pauses short; the loop relies on Receive returning zero or less once the socket is empty.
  while (platform::Receive(wake_read_, drain, sizeof(drain)) > 0) {
  }
}

// ---- requests ------------------------------------------------------------------

CMessage* CMDNSThread::HandleMessage(CMessage* message) {
  switch (message->GetId()) {
    case kWakeUpMessageId: break;  // Stop's wake-up: nothing to do
    case kRequestRegister: HandleRegister(*message); break;
    case kRequestUpdateRegistration: HandleUpdateRegistration(*message); break;
    case kRequestBrowse: HandleBrowse(*message); break;
    default: LogNotImplemented(*message); break;
  }
  // Deleted here for every id, so the handlers only borrow the message and null tells the caller
  // that nothing is left of it.
  delete message;
  return nullptr;
}

void CMDNSThread::HandleBrowse(CMessage& message) {
  uint8_t start = 0;
  std::string type, domain;
  message.ReadUInt8(start).ReadString(type).ReadString(domain);
  if (message.HasFailed()) {
    LogSdk("CMDNSThread: request 0x%08X with a short body dropped\r\n", message.GetId());
    return;
  }
  if (start)
    StartBrowse(message.GetSourceService(), type, domain);
  else
    StopBrowse(message.GetSourceService(), type, domain);
}

void CMDNSThread::StartBrowse(uint16_t source, const std::string& type, const std::string& domain) {
  // A repeated browse replaces the old one but keeps the instance entries. Without the reset, an
  // instance seen on two interfaces would go from 2 to 4, and its two removals would leave 2, so
  // its loss would never be reported.
  if (CMDNSClient* old = Find("", type, domain)) {
    Cancel(old->main_ref_, old->main_fd_);
    Delete(old);
    // The new browse announces every instance again: count afresh.
    for (CMDNSClient* entry : entries_)
      if (!entry->Name().empty() && entry->Type() == type && entry->Domain() == domain) entry->announcements_ = 0;
  }
  Log("mdnsstartbrowse", kLogInfo, source, "Starting to browse for '%s%s'", type.c_str(), domain.c_str());
  CMDNSClient* entry = new CMDNSClient(this, "", type, domain);
  DNSServiceRef ref = nullptr;
  // The context is the thread, not the entry: browse and registration replies are matched by
  // reference or name, whereas resolutions and queries hand over their entry.
  DNSServiceErrorType error =
      api_->Browse(&ref, 0, interface_index_, type.c_str(), domain.c_str(), &CMDNSThread::OnBrowseReply, this);
  if (error != kDNSServiceErr_NoError || !ref) {
    Log("mdnserror", kLogError, 0, "DNSServiceBrowse call failed %ld", static_cast<long>(error));
    // Without avahi-daemon the compatibility library only says "unknown":
    // say what it means, so that a missing daemon does not look like an empty
    // network.
    if (!no_daemon_told_ && error == kDNSServiceErr_Unknown) {
      no_daemon_told_ = true;
      Log("mdnserror", kLogError, 0,
          "Discovery needs a running avahi-daemon: none answers, so no appliance will be found; connecting by host "
          "still works");
    }
    // The entry joins the list only after success, so here it is deleted directly and not through
    // Delete.
    delete entry;
    return;
  }
  entry->main_ref_ = ref;
  entry->main_fd_ = api_->RefSockFD(ref);
  entries_.Add(entry);
}

void CMDNSThread::StopBrowse(uint16_t source, const std::string& type, const std::string& domain) {
  CMDNSClient* browse = Find("", type, domain);
  if (!browse) return;
  Cancel(browse->main_ref_, browse->main_fd_);
  // The instances are collected first and deleted after the loop, because Delete takes them out of
  // the list being walked. No lost notification is sent for them.
  std::vector<CMDNSClient*> instances;
  for (CMDNSClient* entry : entries_)
    if (!entry->Name().empty() && entry->Type() == type && entry->Domain() == domain) {
      CancelAll(*entry);
      instances.push_back(entry);
    }
  Delete(browse);
  for (CMDNSClient* entry : instances) Delete(entry);
  Log("mdnsstopbrowse", kLogInfo, source, "Stopping to browse for '%s%s'", type.c_str(), domain.c_str());
}

void CMDNSThread::HandleRegister(CMessage& message) {
  uint8_t flag = 0;
  uint16_t port = 0;
  std::string type, domain;
  CParameters parameters;
  message.ReadUInt8(flag).ReadString(type).ReadString(domain).ReadUInt16(port);
  ReadParameters(message, parameters);
  if (message.HasFailed()) {
    LogSdk("CMDNSThread: request 0x%08X with a short body dropped\r\n", message.GetId());
    return;
  }
  const uint16_t source = message.GetSourceService();
  if (!flag) {
    Log("mdnsstartunregister", kLogDebug1, source, "Starting to un-register '%s.%s%s' on port %d",
        registration_name_.c_str(), type.c_str(), domain.c_str(), port);
    if (CMDNSClient* entry = Find("", type, domain)) {
      // Releasing the reference ends the registration, and the daemon withdraws the service.
      Cancel(entry->main_ref_, entry->main_fd_);
      Delete(entry);
    }
    return;
  }
  Log("mdnsstartregister", kLogDebug1, source, "Starting to register '%s.%s%s' on port %d", registration_name_.c_str(),
      type.c_str(), domain.c_str(), port);
  CMDNSClient* entry = new CMDNSClient(this, "", type, domain);
  BuildTxt(*entry, parameters);
  DNSServiceRef ref = nullptr;
  // The library takes the port in network byte order, hence htons. The null host stands for this
  // machine's own name.
  DNSServiceErrorType error =
      api_->Register(&ref, kRegisterFlags, interface_index_, registration_name_.c_str(), type.c_str(), domain.c_str(),
                     nullptr, htons(port), entry->txt_length_, entry->txt_buffer_, &CMDNSThread::OnRegisterReply, this);
  if (error != kDNSServiceErr_NoError || !ref) {
    Log("mdnsregister", kLogError, 0, "DNSServiceRegister: error %s [%d]", DNSServiceErrorName(error), error);
    delete entry;
    return;
  }
  entry->main_ref_ = ref;
  entry->main_fd_ = api_->RefSockFD(ref);
  entries_.Add(entry);
}

void CMDNSThread::HandleUpdateRegistration(CMessage& message) {
  uint16_t port = 0;
  std::string type, domain;
  CParameters parameters;
  message.ReadString(type).ReadString(domain).ReadUInt16(port);
  ReadParameters(message, parameters);
  if (message.HasFailed()) {
    LogSdk("CMDNSThread: request 0x%08X with a short body dropped\r\n", message.GetId());
    return;
  }
  Log("mdnsupdateregister", kLogDebug1, message.GetSourceService(),
      "Updating the mDNS registration '%s.%s%s' on port %d", registration_name_.c_str(), type.c_str(), domain.c_str(),
      port);
  CMDNSClient* entry = Find("", type, domain);
  if (!entry) {
    Log("mdnsupdateregisterfailed", kLogError, 0, "Failed to update mDNS registration");
    return;
  }
  // Rebuilds the whole record, registration parameters included, so a value missing from this
  // request disappears unless it belongs to the registration.
  BuildTxt(*entry, parameters);
  // A null record reference means the registration's own TXT record, which is replaced in place
  // while the service stays announced. A lifetime of 0 leaves the choice to the daemon.
  DNSServiceErrorType error =
      api_->UpdateRecord(entry->main_ref_, nullptr, 0, entry->txt_length_, entry->txt_buffer_, 0);
  if (error != kDNSServiceErr_NoError)
    Log("mdnsupdateregisterfailed", kLogError, 0, "DNSServiceUpdateRecord: error %s [%d]", DNSServiceErrorName(error),
        error);
}

// Writes the TXT record into the entry's own buffer, first the thread's registration parameters,
// then those of the request, so the former get the space first.
void CMDNSThread::BuildTxt(CMDNSClient& entry, const CParameters& request) {
  entry.txt_length_ = 0;
  const CParameters* sets[] = {&registration_parameters_, &request};
  for (const CParameters* set : sets) {
    for (const auto& value : set->GetTextValues()) {
      std::string item = value.first + "=" + value.second;
      // An item has one length byte; the record has its buffer.
      if (item.size() > kMaxTxtItem || entry.txt_length_ + 1 + item.size() > CMDNSClient::kTxtBufferSize) {
        Log("mdnsregister", kLogWarning, 0, "TXT item '%.32s' of %u bytes left out", value.first.c_str(),
            static_cast<unsigned>(item.size()));
        // Only this item is skipped; a shorter one after it may still fit.
        continue;
      }
      // The value 12 under the key a becomes the item a=12: a length byte of 4, then four
      // characters, and the record grows by 5.
      entry.txt_buffer_[entry.txt_length_] = static_cast<uint8_t>(item.size());
      memcpy(entry.txt_buffer_ + entry.txt_length_ + 1, item.data(), item.size());
      entry.txt_length_ = static_cast<uint16_t>(entry.txt_length_ + 1 + item.size());
    }
  }
}

// ---- the socket step -------------------------------------------------------------

void CMDNSThread::ProcessSockets() {
  // Every descriptor of every entry, each once: poll has no fixed limit, so
  // neither has the number of appliances followed.
  std::vector<struct pollfd> fds;
  // Holds the numbers already added, so a descriptor that turns up twice is polled once; -1 means
  // no open operation and is left out.
  std::unordered_set<int> taken;
  auto take = [&fds, &taken](int fd) {
    if (fd < 0 || !taken.insert(fd).second) return;
    fds.push_back({fd, POLLIN, 0});
  };
  for (CMDNSClient* entry : entries_) {
    take(entry->main_fd_);
    take(entry->address_fd_);
    take(entry->txt_fd_);
  }
  // Without sockets there is nothing to wait for here, and Pause does all the waiting.
  if (fds.empty()) return;
  const size_t sockets = fds.size();
  // Watched but not drained: the byte stays, so the Pause that follows returns at once and the
  // posted request is soon handled. It lies beyond the counted sockets and is never served as a
  // reply.
  if (wake_read_ >= 0) fds.push_back({wake_read_, POLLIN, 0});
  if (platform::Poll(fds.data(), fds.size(), kWaitMilliseconds) <= 0) return;
  if (!IsRunning()) return;
  // Keeps descriptor numbers rather than entries, because a reply served below may delete an entry
  // and leave a pointer to it dangling.
  std::unordered_set<int> readable;
  // Hang-up and error count as readable too, so that the library gets to see them and report an
  // error.
  for (size_t i = 0; i < sockets; ++i)
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readable.insert(fds[i].fd);
  if (readable.empty()) return;
  auto was_readable = [&readable](int fd) { return fd >= 0 && readable.count(fd) != 0; };
  // Replies add and remove entries: the count is read again for every one,
  // and the entry at an index is checked before each of its sockets.
  for (uint32_t i = 0; i < entries_.GetCount(); ++i) {
    CMDNSClient* entry = entries_[i];
    if (was_readable(entry->txt_fd_)) ProcessOne(entry->txt_fd_, entry->txt_ref_, "(type TXT) ");
    // The old pointer is only compared, not followed. An entry that moved to this index after a
    // deletion is passed over now; its socket stays readable and is served in the next round.
    if (i >= entries_.GetCount() || entries_[i] != entry) continue;
    if (was_readable(entry->address_fd_)) ProcessOne(entry->address_fd_, entry->address_ref_, "(type A) ");
    if (i >= entries_.GetCount() || entries_[i] != entry) continue;
    if (was_readable(entry->main_fd_)) ProcessOne(entry->main_fd_, entry->main_ref_, "");
  }
}

bool CMDNSThread::ProcessOne(int fd, DNSServiceRef ref, const char* what) {
  // The socket may have been read, closed or reused by another reference
  // since the wait: only a socket readable now is served, so the call never
  // blocks.
  struct pollfd now = {fd, POLLIN, 0};
  if (!ref || platform::Poll(&now, 1, 0) <= 0 || !(now.revents & (POLLIN | POLLHUP | POLLERR))) return false;
  // The reply function runs inside this call and may release the reference or delete its entry, so
  // neither may be used afterwards.
  DNSServiceErrorType error = api_->ProcessResult(ref);
  if (error != kDNSServiceErr_NoError) {
    Log("mdnserror", kLogError, 0, "DNSServiceProcessResult %sreturned %d", what, error);
    return false;
  }
  return true;
}

// ---- replies ---------------------------------------------------------------------

void DNSSD_API CMDNSThread::OnBrowseReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                          const char* name, const char* type, const char* domain, void* context) {
  static_cast<CMDNSThread*>(context)->BrowseReply(ref, flags, error, name, type, domain);
}

void DNSSD_API CMDNSThread::OnResolveReply(DNSServiceRef, DNSServiceFlags, uint32_t interface_index,
                                           DNSServiceErrorType error, const char* full_name, const char* host,
                                           uint16_t port, uint16_t txt_length, const unsigned char* txt,
                                           void* context) {
  // The entry is followed here before IsEntry can check it, so its references must be cancelled
  // before it is deleted.
  CMDNSClient* entry = static_cast<CMDNSClient*>(context);
  CMDNSThread* thread = entry ? entry->GetOwner() : nullptr;
  if (thread) thread->ResolveReply(entry, interface_index, error, full_name, host, port, txt_length, txt);
}

void DNSSD_API CMDNSThread::OnQueryReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                         const char*, uint16_t rrtype, uint16_t, uint16_t length, const void* data,
                                         uint32_t, void* context) {
  CMDNSClient* entry = static_cast<CMDNSClient*>(context);
  CMDNSThread* thread = entry ? entry->GetOwner() : nullptr;
  if (thread) thread->QueryReply(entry, ref, flags, error, rrtype, length, data);
}

void DNSSD_API CMDNSThread::OnRegisterReply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char* name,
                                            const char* type, const char* domain, void* context) {
  static_cast<CMDNSThread*>(context)->RegisterReply(error, name, type, domain);
}

void CMDNSThread::BrowseReply(DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType error, const char* name,
                              const char* type, const char* domain) {
  // An error reply ends the operation (the daemon went away, say): the
  // reference is of no further use, and serving it again can crash the
  // client library. The browse ends as if stopped; its instances are not
  // reported lost, since nothing says they are.
  if (error != kDNSServiceErr_NoError) {
    for (CMDNSClient* browse : entries_)
      if (browse->main_ref_ == ref && browse->Name().empty()) {
        Log("mdnserror", kLogError, 0, "Browsing for '%s%s' failed %d; it has stopped", browse->Type().c_str(),
            browse->Domain().c_str(), error);
        // Passed as copies, because StopBrowse deletes the entry that holds these texts and still
        // logs them afterwards. The list has changed by then, so the loop must not go on.
        StopBrowse(0, std::string(browse->Type()), std::string(browse->Domain()));
        return;
      }
    Log("mdnserror", kLogError, 0, "Browse reply with error %d dropped", error);
    return;
  }
  // An empty name would make Find return the browse entry itself, and a removal would then delete
  // the browse.
  if (!name || !*name) return;
  const std::string instance(name), service_type(Text(type)), service_domain(Text(domain));
  CMDNSClient* entry = Find(instance, service_type, service_domain);
  if (!(flags & kDNSServiceFlagsAdd)) {
    if (!entry) return;
    // Announced once per interface and protocol: lost with the last one.
    if (entry->announcements_ > 1) {
      // Seen on two interfaces, an instance has the count 2: the first removal lowers it to 1, the
      // second finds 1 and reports the loss.
      --entry->announcements_;
      return;
    }
    // The notification is written from the entry, so it has to precede the deletion.
    Notify(kNotifyLost, *entry);
    CancelAll(*entry);
    Delete(entry);
    return;
  }
  if (entry) {
    ++entry->announcements_;
    // Reports what is known by now, possibly without an address yet. After a repeated browse this
    // is how the owner hears of an instance again, with no new resolution.
    Notify(kNotifyFound, *entry);
    return;
  }
  // Created before the call because the resolution needs it as context. Nothing is posted yet; the
  // first address or TXT record does that.
  entry = new CMDNSClient(this, instance, service_type, service_domain);
  DNSServiceRef resolve = nullptr;
  DNSServiceErrorType result = api_->Resolve(&resolve, 0, interface_index_, instance.c_str(), service_type.c_str(),
                                             service_domain.c_str(), &CMDNSThread::OnResolveReply, entry);
  if (result != kDNSServiceErr_NoError || !resolve) {
    Log("mdnserror", kLogError, 0, "DNSServiceResolve call failed %ld", static_cast<long>(result));
    delete entry;
    return;
  }
  entry->main_ref_ = resolve;
  entry->main_fd_ = api_->RefSockFD(resolve);
  entry->announcements_ = 1;
  entries_.Add(entry);
}

void CMDNSThread::ResolveReply(CMDNSClient* entry, uint32_t interface_index, DNSServiceErrorType error,
                               const char* full_name, const char* host, uint16_t port, uint16_t txt_length,
                               const unsigned char* txt) {
  // Guards against an entry that has left the list.
  if (!IsEntry(entry)) return;
  // A failed resolution ends; the instance stays known, so that its removal
  // is still followed.
  if (error != kDNSServiceErr_NoError) {
    Log("mdnserror", kLogError, 0, "Resolving '%s' failed %d", entry->Name().c_str(), error);
    Cancel(entry->main_ref_, entry->main_fd_);
    return;
  }
  // One answer is all a resolution gives.
  Cancel(entry->main_ref_, entry->main_fd_);
  // A query that is already open keeps running, so only a missing one is started. If one cannot be
  // started, the other still goes ahead.
  if (entry->address_fd_ == -1) {
    // The address is asked for on the interface that gave the answer, while the TXT query below
    // passes 0, which means any interface.
    DNSServiceRef ref = nullptr;
    DNSServiceErrorType result = api_->QueryRecord(&ref, 0, interface_index, Text(host), kDNSServiceType_A,
                                                   kDNSServiceClass_IN, &CMDNSThread::OnQueryReply, entry);
    if (result != kDNSServiceErr_NoError || !ref) {
      Log("mdnserror", kLogError, 0, "DNSServiceQueryRecord (type A) call failed %ld", static_cast<long>(result));
    } else {
      entry->address_ref_ = ref;
      entry->address_fd_ = api_->RefSockFD(ref);
    }
  }
  if (entry->txt_fd_ == -1) {
    DNSServiceRef ref = nullptr;
    DNSServiceErrorType result = api_->QueryRecord(&ref, kTxtQueryFlags, 0, Text(full_name), kDNSServiceType_TXT,
                                                   kDNSServiceClass_IN, &CMDNSThread::OnQueryReply, entry);
    if (result != kDNSServiceErr_NoError || !ref) {
      Log("mdnserror", kLogError, 0, "DNSServiceQueryRecord (type TXT) call failed %ld", static_cast<long>(result));
    } else {
      entry->txt_ref_ = ref;
      entry->txt_fd_ = api_->RefSockFD(ref);
    }
  }
  // Query replies arrive only when their sockets are served later, so host, port and the first TXT
  // values are in place before a query posts its notification.
  entry->SetHost(Text(host));
  entry->SetPort(ntohs(port));
  ParseTxt(*api_, *entry, txt ? txt_length : 0, txt);
}

void CMDNSThread::QueryReply(CMDNSClient* entry, DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType error,
                             uint16_t rrtype, uint16_t length, const void* data) {
  if (!IsEntry(entry)) return;
  // A failed query ends; the other one of the instance goes on.
  if (error != kDNSServiceErr_NoError) {
    // The reference tells which of the two queries failed; the record type is not consulted.
    const bool address = ref && ref == entry->address_ref_;
    Log("mdnserror", kLogError, 0, "Query (type %s) for '%s' failed %d", address ? "A" : "TXT", entry->Name().c_str(),
        error);
    if (address)
      Cancel(entry->address_ref_, entry->address_fd_);
    else if (ref && ref == entry->txt_ref_)
      Cancel(entry->txt_ref_, entry->txt_fd_);
    return;
  }
  // A record that went away changes nothing: the last value stays.
  if (!(flags & kDNSServiceFlagsAdd)) return;
  if (rrtype == kDNSServiceType_A) {
    // An IPv4 address has four bytes; anything else is no address.
    if (length != 4 || !data) {
      Log("mdnserror", kLogWarning, 0, "Address record of %u bytes for '%s' ignored", static_cast<unsigned>(length),
          entry->Name().c_str());
      return;
    }
    uint32_t address;
    // Copied byte for byte, so the address keeps its network byte order and the data need not be
    // aligned.
    memcpy(&address, data, 4);
    entry->SetAddress(address);
  } else if (rrtype == kDNSServiceType_TXT) {
    ParseTxt(*api_, *entry, data ? length : 0, data);
  } else {
    return;
  }
  // Sent for each accepted record, so the owner gets several found notifications for one instance
  // and has to treat the later ones as updates.
  Notify(kNotifyFound, *entry);
}

void CMDNSThread::RegisterReply(DNSServiceErrorType error, const char* name, const char* type, const char* domain) {
  char text[CRKLogWriter::kMaxMessageLength + 1];
  int32_t level = kLogInfo;
  if (error == kDNSServiceErr_NoError) {
    snprintf(text, sizeof(text), "mDNS register: name now registered and active [%s.%s%s]", Text(name), Text(type),
             Text(domain));
  } else if (error == kNameConflict) {
    snprintf(text, sizeof(text), "mDNS register: name in use, please choose another [%s.%s%s]", Text(name), Text(type),
             Text(domain));
  } else {
    snprintf(text, sizeof(text), "mDNS register: error %s [%d]", DNSServiceErrorName(error), error);
    level = kLogError;
  }
  // The text contains names from the network, so it goes in as an argument: a percent sign in it
  // must not be read as a format.
  Log("mdnsregisterreply", level, 0, "%s", text);
}

// Adds the record's values to the service. Nothing is cleared, so a key the new record lacks keeps
// its earlier value.
void CMDNSThread::ParseTxt(CDNSSDApi& api, CAvailableService& service, uint16_t length, const void* record) {
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  if (!bytes) length = 0;
  // Only whole items reach the reader: an item whose length runs past the
  // record ends it.
  size_t whole = 0;
  while (whole < length && whole + 1 + bytes[whole] <= length) whole += 1 + static_cast<size_t>(bytes[whole]);
  // In a 6-byte record of 3, a=1, 9, b the first item ends at 4. The second would need 4 + 1 + 9 =
  // 14 bytes, so the size becomes 4.
  const uint16_t size = static_cast<uint16_t>(whole);
  const uint16_t count = api.TXTRecordGetCount(size, record);
  for (uint16_t i = 0; i < count; ++i) {
    char key[kTxtKeySize] = {};
    uint8_t value_length = 0;
    const void* value = nullptr;
    // A key that does not fit the buffer with its terminator makes this call fail; the item is
    // left out and the rest are still read.
    if (api.TXTRecordGetItemAtIndex(size, record, i, kTxtKeySize, key, &value_length, &value) != kDNSServiceErr_NoError)
      continue;
    key[kTxtKeySize - 1] = '\0';
    const char* text = static_cast<const char*>(value);
    // The value lies inside the record, or it is not taken.
    if (text && (text < reinterpret_cast<const char*>(bytes) ||
                 text + value_length > reinterpret_cast<const char*>(bytes) + size))
      continue;
    // The value has no terminator, so its length byte bounds the search; a zero byte inside ends
    // the text early. A key without a value is stored with an empty text.
    const size_t n = text ? strnlen(text, value_length) : 0;
    service.SetTxtValue(key, std::string(text ? text : "", n));
  }
}

// ---- helpers ---------------------------------------------------------------------

void CMDNSThread::Notify(uint32_t n, CAvailableService& service) {
  // The message carries its own written form of the service, so the entry may be deleted as soon
  // as this returns.
  CMessage* message = new CMessage(notification_base_ + n, notification_service_, 0, 0);
  WriteObject(*message, service);
  PostToOwner(message);
}

void CMDNSThread::Cancel(DNSServiceRef& ref, int& fd) {
  // The socket belongs to the reference and is closed with it, so it is not closed here. Null and
  // -1 make a second cancel harmless and keep the entry's socket out of the next poll.
  if (ref) api_->RefDeallocate(ref);
  ref = nullptr;
  fd = -1;
}

void CMDNSThread::CancelAll(CMDNSClient& entry) {
  Cancel(entry.main_ref_, entry.main_fd_);
  Cancel(entry.address_ref_, entry.address_fd_);
  Cancel(entry.txt_ref_, entry.txt_fd_);
}

// All three texts must match exactly. An empty name looks for a browse or registration entry.
CMDNSClient* CMDNSThread::Find(const std::string& name, const std::string& type, const std::string& domain) const {
  for (CMDNSClient* entry : entries_)
    if (entry->Name() == name && entry->Type() == type && entry->Domain() == domain) return entry;
  return nullptr;
}

// Releases no reference, so the caller has to cancel the open ones first.
void CMDNSThread::Delete(CMDNSClient* entry) {
  entries_.Remove(entry);
  delete entry;
}

bool CMDNSThread::IsEntry(const CMDNSClient* entry) const {
  // Compares addresses without following the pointer, so it can be asked about an entry that is
  // already deleted.
  for (CMDNSClient* e : entries_)
    if (e == entry) return true;
  return false;
}

const char* CMDNSThread::DNSServiceErrorName(DNSServiceErrorType code) {
  static const char* const kNames[] = {
      "kDNSServiceErr_Unknown",
      "kDNSServiceErr_NoSuchName",
      "kDNSServiceErr_NoMemory",
      "kDNSServiceErr_BadParam",
      "kDNSServiceErr_BadReference",
      "kDNSServiceErr_BadState",
      "kDNSServiceErr_BadFlags",
      "kDNSServiceErr_Unsupported",
      "kDNSServiceErr_NotInitialized",
      nullptr,
      "kDNSServiceErr_AlreadyRegistered",
      "kDNSServiceErr_NameConflict",
      "kDNSServiceErr_Invalid",
      "kDNSServiceErr_Firewall",
      "kDNSServiceErr_Incompatible",
      "kDNSServiceErr_BadInterfaceIndex",
      "kDNSServiceErr_Refused",
      "kDNSServiceErr_NoSuchRecord",
      "kDNSServiceErr_NoAuth",
      "kDNSServiceErr_NoSuchKey",
      "kDNSServiceErr_NATTraversal",
      "kDNSServiceErr_DoubleNAT",
      "kDNSServiceErr_BadTime",
  };
  if (code == kDNSServiceErr_NoError) return "kDNSServiceErr_NoError";
  // -65537 is the first entry, -65559 the last; -65546 has no name.
  if (code <= -65537 && code >= -65559) {
    // For -65548 the index is -65537 + 65548 = 11, the name conflict. For -65546 it is 9, the
    // empty place, and the number is printed instead.
    const char* name = kNames[-65537 - code];
    if (name) return name;
  }
  // The buffer is shared by all codes without a name, so the text is good only until the next such
  // call.
  snprintf(error_name_, sizeof(error_name_), "%d", code);
  return error_name_;
}
