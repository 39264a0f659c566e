// The priority level a thread of this run can reach. Levels below normal
// are nice values five apart from the process's own; a run started under
// nice has less room below it, and a level past the weakest nice value
// stops there.
#pragma once

#include <sys/resource.h>

#include <algorithm>

namespace testkit {

inline int Priority_Reachable(int asked) {
  const int room = (19 - getpriority(PRIO_PROCESS, 0)) / 5;
  return std::max(asked, -room);
}

}  // namespace testkit
