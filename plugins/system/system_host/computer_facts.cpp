/*
 * Takes the system facts from one uname call and maps the machine name to a number.
 */
#include "plugins/system/system_host/computer_facts.h"

#include <sys/utsname.h>

namespace computer_facts {

int System_Read(System* out) {
  utsname u{};
  if (out == nullptr || uname(&u) != 0) return 0;
  out->name = u.sysname;
  out->release = u.release;
  out->machine = u.machine;
  return 1;
}

unsigned Processor_Type(const std::string& machine) {
  if (machine == "x86_64") return 8664;
  // For example, "i686" has "86" at index 2 and gives 586.
  if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) return 586;
  return 0;
}

}  // namespace computer_facts
