// The GL driver a display loads stays loaded until the process ends.
//
// Mesa's drivers make one-time allocations from pthread_once initialisers
// (which depend on what the processor offers) and keep the only pointer in
// their own data. Unloading the driver when the last display goes (EGL's
// eglTerminate, Xlib's display close) turns those blocks into leaks no code
// of ours can free, and a second display would load and initialise the
// driver again. So every object a display's first call loads is marked
// RTLD_NODELETE: its data stays mapped, and a leak checker still sees the
// driver's blocks as reachable while it reports ours.
#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>

#include "platform/gl/gl_internal.h"

namespace {

int Note_Object(dl_phdr_info* info, std::size_t, void* data) {
  auto* names = static_cast<std::set<std::string>*>(data);
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') names->insert(info->dlpi_name);
  return 0;
}

std::set<std::string> Loaded_Objects() {
  std::set<std::string> names;
  dl_iterate_phdr(Note_Object, &names);
  return names;
}

}  // namespace

namespace gl_detail {

Driver_Keep::Driver_Keep() : before_(Loaded_Objects()) {}

Driver_Keep::~Driver_Keep() {
  for (const std::string& name : Loaded_Objects()) {
    if (before_.count(name) != 0) continue;
    // RTLD_NOLOAD only finds the object already loaded; the flag stays with
    // it after our own reference is dropped again.
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

}  // namespace gl_detail
