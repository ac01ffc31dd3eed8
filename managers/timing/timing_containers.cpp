/*
 * Posts a cached run's two ids to the sender as a start or stop message, and scans the cached
 * timing configurations for a track solution.
 */
#include "managers/timing/timing_containers.h"

bool CRunContainer::SendRunMessage(uint32_t id, uint32_t run_id) {
  if (!IsAvailable() || !GetKeepIdMap() || !GetSender()) return false;
  CTIRun* run = Find(run_id);
  if (!run) return false;
  CMessage* message = NewMessage(id, 0, 0);
  // The caller gives only the run id; the setup id comes from the cached run, hence the lookup
  // first.
  message->WriteUInt32(run->GetSystemSetupId()).WriteUInt32(run->GetId());
  GetSender()->Post(message);
  return true;
}

CTITimingConfiguration* CTimingConfigurationContainer::FindByTrackSolutionId(uint32_t track_solution_id) const {
  // A copy of the list, so that the application's walk keeps its place.
  List all;
  GetNotifyList(VKR_KIND_ALLDATA, all);
  // The list holds pointers, so the result still belongs to the container.
  for (CTITimingConfiguration* configuration : all)
    if (configuration->GetTrackSolutionId() == track_solution_id) return configuration;
  return nullptr;
}
