#include "core/services/help_pages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "platform/os/os_signals.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"

extern char** environ;

namespace {

// Viewers started earlier and not yet reaped. Only these are waited for:
// waiting for any child would take the exit status of a process another
// part of the program started and waits for itself.
std::mutex Viewers_Lock;
std::vector<pid_t> Viewers;

// Reaps ended viewers without waiting: xdg-open hands the page to the
// browser and ends at once.
void Reap_Viewers() {
  std::lock_guard<std::mutex> hold(Viewers_Lock);
  std::erase_if(Viewers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

int Xdg_Open(const char* address) {
  Reap_Viewers();
  char program[] = "xdg-open";
  std::string arg(address);
  char* argv[] = {program, arg.data(), nullptr};
  // The viewer starts with the signal mask the program had: it must not
  // inherit the ending signals the program blocks for its own watcher.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const sigset_t mask = Os_Quit_Signals_Mask_Before();
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    // The user still learns where the page is, to open it by hand.
    Error_Fct(hwnd, Level_Warning, services_texts::Unable_To_Start_The_Help_Viewer, Style_Bold, Style_Yellow,
              Style_Black, std::strerror(rc));
    Error_Fct(hwnd, Level_Report, services_texts::Help_Page, Style_Blue, address);
    return 0;
  }
  std::lock_guard<std::mutex> hold(Viewers_Lock);
  Viewers.push_back(pid);
  return 1;
}

Help_Launcher_Fct Launcher = Xdg_Open;

const char* String_Variable(const char* name) {
  return static_cast<const char*>(Fct_Variable_Value(name, nullptr, nullptr, nullptr));
}

bool Ends_With(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A local path as an address: "file://" and the absolute path.
std::string File_Address(const std::string& path) {
  return path.empty() || path[0] != '/' ? "file:///" + path : "file://" + path;
}

}  // namespace

void Fct_Help_Launcher_Set(Help_Launcher_Fct launcher) { Launcher = launcher != nullptr ? launcher : Xdg_Open; }

char* Fct_Help_Address(const char* topic, const char* anchor, char* out) {
  const char* local = String_Variable(var_names::INTERFACE_HELP_LOCAL);
  const char* index = String_Variable(var_names::INTERFACE_HELP_INDEX);
  const std::string site = index != nullptr ? index : "";
  std::string address;
  if (topic == nullptr) {
    address = site + "index.htm";
  } else {
    const std::string name = topic;
    if (!Ends_With(name, ".htm") && !Ends_With(name, ".html")) {
      address = std::string(local != nullptr ? local : site.c_str()) + "index.htm?id=" + name;
    } else {
      if (Is_File(topic) != 0) {
        address = File_Address(name);
      } else if (local != nullptr) {
        std::string path = local;
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        if (Is_File(path.c_str()) != 0) address = File_Address(path);
      }
      if (address.empty()) address = site + "topics/" + name;
    }
    if (anchor != nullptr) address += std::string("#") + anchor;
  }
  if (address.size() > std::size_t(HELP_ADDRESS_MAX)) address.resize(HELP_ADDRESS_MAX);
  std::memcpy(out, address.c_str(), address.size() + 1);
  return out;
}

int Fct_Help(const char* topic, const char* anchor) {
  char address[HELP_ADDRESS_MAX + 1];
  Fct_Help_Address(topic, anchor, address);
  return Launcher(address) != 0 ? 1 : 0;
}
