// Whether the unit answers. While it is missing or silent the application
// log, syslog and the alert hook get the first failure and then only the
// changes of state (the device link's own messages are turned off in
// between), and after 10 minutes the recipient is told, once; when it
// answers again the log says so, and so does a mail if the recipient was
// told. Neither mail goes out while the
// monitor's mails are disabled (neither once only nor an interval set).
#pragma once

#include "link/kx7.h"
#include "monitor-mail.h"

namespace kx7::mon {

constexpr double UNREACHABLE_ALERT_SECONDS = 600;

class unit_watch {
 public:
  // A failed search (dev null) or status read; `what` is logged the first time.
  void failed(_kx7info *dev, const char *what);
  // The unit answered; `what` is logged when that ends a failure.
  void answered(_kx7info *dev, const char *what);
  bool failing() const { return failing_; }

 private:
  bool failing_ = false;
  double since_ = 0;
  retry_mail alert_;
  bool alert_delivered_ = false;
};

}  // namespace kx7::mon
