// System information from the C library and the kernel (uname, sysconf, the
// user database). The environment is process-global and not safe to read
// while another thread writes it, so the layer's own accesses share one lock.
#include "platform/os/os_system.h"

#include <limits.h>
#include <pwd.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex& Env_Lock() {
  static std::mutex* lock = new std::mutex;  // outlives static destruction
  return *lock;
}

}  // namespace

std::string Os_Host_Name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  name[sizeof name - 1] = '\0';
  return name;
}

std::string Os_User_Name() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return Os_Env_Get("USER");
}

int Os_Processor_Count() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) n = static_cast<unsigned>(online);
  }
  if (n == 0) return 1;
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::string Os_Version_Text() {
  utsname u{};
  if (uname(&u) != 0) return {};
  std::string text = u.sysname;
  for (const char* part : {u.release, u.version, u.machine}) {
    text += ' ';
    text += part;
  }
  return text;
}

std::string Os_Env_Get(const char* name) {
  if (name == nullptr || name[0] == '\0') return {};
  std::lock_guard lock(Env_Lock());
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

int Os_Env_Set(const char* name, const char* value) {
  if (name == nullptr || name[0] == '\0' || strchr(name, '=') != nullptr) return 0;
  std::lock_guard lock(Env_Lock());
  int rc = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  return rc == 0 ? 1 : 0;
}

std::string Os_Error_Text(int code) {
  char buffer[256] = {};
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string("unknown error");
}
