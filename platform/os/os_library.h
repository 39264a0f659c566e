// Dynamic libraries: plug-ins and run-time bound system libraries.
//
// A library is opened with every symbol resolved at once and its symbols kept
// to itself, so a missing dependency shows at open time and two plug-ins
// never bind each other's entry points. The text of the last failure is kept
// per thread, so loaders on different threads do not read each other's error.
#pragma once

#include <memory>
#include <string>

// Opaque handle of an open library.
struct Os_Library;

// [any thread] Opens the library at `path` (a name without '/' is searched
// on the system's library path). NULL on failure, with Os_Library_Error() set.
// Close the result with Os_Library_Close.
[[nodiscard]] Os_Library* Os_Library_Open(const char* path);

// [any thread] Address of the exported symbol `name`, or NULL (library or
// name NULL, symbol missing or not exported) with Os_Library_Error() set.
// The address stays valid until the library is closed.
[[nodiscard]] void* Os_Library_Symbol(Os_Library* library, const char* name);

// [any thread] As Os_Library_Symbol, but only a symbol the library defines
// itself: one a dependency of the library exports under the same name gives
// NULL, so a plug-in without an entry point never lends another library's.
[[nodiscard]] void* Os_Library_Symbol_Own(Os_Library* library, const char* name);

// [any thread] The symbol as a function pointer of type Fn, or NULL.
template <class Fn>
[[nodiscard]] Fn Os_Library_Bind(Os_Library* library, const char* name) {
  return reinterpret_cast<Fn>(Os_Library_Symbol(library, name));
}

// [any thread] Closes a library opened by Os_Library_Open; a NULL library is
// accepted. 1 on success, 0 with Os_Library_Error() set.
int Os_Library_Close(Os_Library* library);

// [any thread] Folder of the loaded library (or program) that holds
// `address`, ending with '/'; "" when no loaded object holds it. A library
// finds the companions installed beside it with this, whatever the
// program's folder or library path.
std::string Os_Library_Folder_Of(const void* address);

// [any thread] Text of the calling thread's last failure of the functions
// above; "" when none. Owned by the layer, valid until the thread's next
// failure.
const char* Os_Library_Error();

// Closes its library when it goes away.
struct Os_Library_Closer {
  void operator()(Os_Library* library) const { Os_Library_Close(library); }
};
using Os_Library_Ptr = std::unique_ptr<Os_Library, Os_Library_Closer>;
