// The program's places, following the XDG base directory rules: a base
// folder variable counts only when it holds an absolute path, and folders
// the program creates for the user are private to the user (0700).
#include "platform/os/os_places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/os_system.h"

namespace {

// Folder text with exactly one '/' at the end ("" stays "").
std::string Dir_Text(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string Home_Dir() {
  std::string home = Os_Env_Get("HOME");
  if (!home.empty()) return home;
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

// $<variable>/<leaf>/ when the variable holds an absolute path, else
// <home>/<fallback>/<leaf>/; "" when no home folder is known either.
std::string Base_Dir(const char* variable, const char* fallback, const char* leaf) {
  std::string base = Os_Env_Get(variable);
  if (base.empty() || base[0] != '/') {
    std::string home = Home_Dir();
    if (home.empty()) return {};
    base = Dir_Text(home) + fallback;
  }
  return Dir_Text(Dir_Text(base) + leaf);
}

int Is_Dir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace

std::string Os_Executable_Path() {
  std::vector<char> buffer(1024);
  while (buffer.size() <= 65536) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

std::string Os_Install_Dir() {
  std::string home = Os_Env_Get("VORLAN_HOME");
  if (!home.empty()) return Dir_Text(home);
  std::string exe = Os_Executable_Path();
  std::size_t slash = exe.rfind('/');
  // Without a readable executable path the current folder is the best guess.
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

std::string Os_User_Dir() { return Base_Dir("XDG_CONFIG_HOME", ".config", "Kestrovane"); }

int Os_User_Dir_Create() {
  const std::string dir = Os_User_Dir();
  if (dir.empty()) return 0;
  // Every missing folder on the way is made, each private to the user.
  for (std::size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1)) {
    const std::string part = dir.substr(0, end);
    if (mkdir(part.c_str(), 0700) == 0) {
      // The creation mask may have taken bits away; the folder is meant 0700.
      if (chmod(part.c_str(), 0700) != 0) return 0;
    } else if (errno != EEXIST || !Is_Dir(part)) {
      return 0;
    }
  }
  return Is_Dir(dir);
}

std::string Os_Scratch_Dir_Default() { return Base_Dir("XDG_CACHE_HOME", ".cache", "vorlan"); }
