// CGMCommObserver: the observer of a graphics-manager comm (CGMComm, its
// subject through CObserverSubject). The graphics manager subscribes no
// system setup and keeps no lists: its observer follows the manager's
// connection and receives each chart image, which lives only during the
// call. Every operation does nothing by default.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/observer.h"

class CGMChartImage;

class CGMCommObserver : public CObserverLink<CGMCommObserver> {
 public:
  CGMCommObserver() = default;
  virtual ~CGMCommObserver() { Detach(GetSubject()); }

  virtual void OnConnected() {}
  virtual void OnReset() {}
  virtual void OnAddressChanged() {}
  virtual void OnChartImage(uint32_t /*request_id*/, CGMChartImage& /*image*/) {}
};
