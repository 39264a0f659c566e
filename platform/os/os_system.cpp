// System information from the C library and the kernel (uname, sysconf, the
// user database). The environment is process-global and not safe to read
// while another thread writes it, so the layer's own accesses share one lock.
#include "platform/os/os_system.h"

#include <limits.h>
#include <pwd.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The lock is made on first use, so a read during another file's static initialisation finds it
// ready; C++ runs the initialiser once even when threads race for it.
std::mutex& Env_Lock() {
  static std::mutex* lock = new std::mutex;  // outlives static destruction
  return *lock;
}

}  // namespace

std::string Os_Host_Name() {
  char name[HOST_NAME_MAX + 1] = {};
  // A name too long for the buffer may come back unterminated, so the last byte is withheld from
  // the call and set again below.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  name[sizeof name - 1] = '\0';
  return name;
}

std::string Os_User_Name() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // No such user also answers 0, with `found` left NULL. The strings in `entry` point into
  // `buffer`, so the name is copied out by the return before both go.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return Os_Env_Get("USER");
}

int Os_Processor_Count() {
  // The library answers 0 when it cannot tell.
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
  // Held until the returned string is built: a later setenv may change or free what getenv points
  // at.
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

long Os_Free_Huge_Pages() {
  std::FILE* f = std::fopen("/proc/buddyinfo", "r");
  if (f == nullptr) return -1;
  long total = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const char* at = std::strstr(line, "zone");
    if (at == nullptr) continue;
    at += 4;
    while (*at == ' ') ++at;
    while (*at != ' ' && *at != '\0') ++at;  // the zone's name
    // Columns are free blocks of order 0 upwards. An order-10 block holds two of order 9: with 3
    // and 4 in the last two columns the line adds 3 + (4 << 1) = 11.
    for (int order = 0; order < 11; ++order) {
      char* end = nullptr;
      const long count = std::strtol(at, &end, 10);
      if (end == at) break;
      if (order >= 9) total += count << (order - 9);
      at = end;
    }
  }
  std::fclose(f);
  return total;
}

bool Os_Huge_Pages_On_Request() {
  // Asked once per process, a failed read included; a later change of the setting goes unseen. The
  // active choice stands in brackets, as in "always [madvise] never".
  static const bool on_request = [] {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (f == nullptr) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[madvise]") != nullptr;
  }();
  return on_request;
}

bool Os_Huge_Pages_Worth_Asking(std::size_t bytes) {
  constexpr std::size_t huge_page = std::size_t{2} << 20;
  // For 5 MiB the division gives 2 whole pages, so 4 must be free. An unreadable count of -1 fails
  // even a need of 0.
  return Os_Huge_Pages_On_Request() && Os_Free_Huge_Pages() >= static_cast<long>(2 * (bytes / huge_page));
}
