// Dynamic libraries on dlopen. dlerror's text lives in storage the next dl
// call of the thread may overwrite, so it is copied at once.
#include "platform/os/os_library.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace {

// Per thread, not a cache: the last error of this thread's calls, as dlerror
// keeps it.
thread_local std::string last_error;

void Fail(const char* fallback) {
  const char* text = dlerror();
  last_error = (text != nullptr && text[0] != '\0') ? text : fallback;
}

// The text should say which file or symbol failed; dlerror mostly does.
void Name_In_Error(const char* name) {
  if (last_error.find(name) != std::string::npos) return;
  last_error += " (";
  last_error += name;
  last_error += ")";
}

void* Handle(Os_Library* library) { return static_cast<void*>(library); }

}  // namespace

Os_Library* Os_Library_Open(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    // dlopen(NULL) would answer the program itself, which no caller means.
    last_error = "no library path given";
    return nullptr;
  }
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    Fail("cannot open library");
    Name_In_Error(path);
    return nullptr;
  }
  return static_cast<Os_Library*>(handle);
}

void* Os_Library_Symbol(Os_Library* library, const char* name) {
  if (library == nullptr || name == nullptr || name[0] == '\0') {
    last_error = library == nullptr ? "no library given" : "no symbol name given";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(Handle(library), name);
  if (address == nullptr) {
    // A symbol whose value is NULL is useless to every caller: a failure too.
    Fail("symbol has no address");
    Name_In_Error(name);
    return nullptr;
  }
  return address;
}

void* Os_Library_Symbol_Own(Os_Library* library, const char* name) {
  void* address = Os_Library_Symbol(library, name);
  if (address == nullptr) return nullptr;
  link_map* own = nullptr;
  if (dlinfo(Handle(library), RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) {
    Fail("cannot inspect library");
    return nullptr;
  }
  Dl_info info{};
  link_map* holder = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || holder != own) {
    last_error = "symbol is defined by another library";
    Name_In_Error(name);
    return nullptr;
  }
  return address;
}

int Os_Library_Close(Os_Library* library) {
  if (library == nullptr) return 1;
  dlerror();
  if (dlclose(Handle(library)) != 0) {
    Fail("cannot close library");
    return 0;
  }
  return 1;
}

std::string Os_Library_Folder_Of(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  path.resize(slash + 1);
  return path;
}

const char* Os_Library_Error() { return last_error.c_str(); }
