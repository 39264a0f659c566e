// The one exported symbol, the loader's negotiation, and the runtime's
// xrGetInstanceProcAddr: every command of the installed headers gets a
// function (a logging stub answering XR_ERROR_FUNCTION_UNSUPPORTED for the
// ones not implemented), since the 1.0.20 loader crashes on a NULL answer.
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "tests/platform/headset/xrsim/xrsim.h"

// The loader-runtime negotiation, as the loader's design document gives it
// (the 1.0.20 headers do not declare it).
enum Xrsim_Loader_Struct : int {
  Xrsim_Struct_Loader_Info = 1,
  Xrsim_Struct_Runtime_Request = 3,
};

struct Xrsim_Loader_Info {
  Xrsim_Loader_Struct struct_type;
  uint32_t struct_version;
  size_t struct_size;
  uint32_t min_interface_version;
  uint32_t max_interface_version;
  XrVersion min_api_version;
  XrVersion max_api_version;
};

struct Xrsim_Runtime_Request {
  Xrsim_Loader_Struct struct_type;
  uint32_t struct_version;
  size_t struct_size;
  uint32_t runtime_interface_version;
  XrVersion runtime_api_version;
  PFN_xrGetInstanceProcAddr get_instance_proc_addr;
};

namespace {

// The negotiation accepts a loader whose version range contains this number: 1 to 3 passes, 2 to 3
// is turned down.
constexpr uint32_t Interface_Version = 1;

constexpr const char* Command_Names[] = {
#include "xrsim_commands.inc"
};
constexpr std::size_t Command_Count = sizeof Command_Names / sizeof Command_Names[0];

// One function is instantiated per index, so each stub has its own address and can log its own
// command name without being told at run time which command was asked for.
template <std::size_t I>
XrResult XRAPI_CALL Stub() {
  xrsim::Log(std::string("unsupported ") + Command_Names[I]);
  return XR_ERROR_FUNCTION_UNSUPPORTED;
}

template <std::size_t... I>
constexpr auto Make_Stubs(std::index_sequence<I...>) {
  return std::array<PFN_xrVoidFunction, sizeof...(I)>{reinterpret_cast<PFN_xrVoidFunction>(&Stub<I>)...};
}

// Stubs[i] answers for Command_Names[i]. The lookup below uses one index for both, so the two must
// keep the same order and length.
const auto Stubs = Make_Stubs(std::make_index_sequence<Command_Count>{});

XrResult XRAPI_CALL Get_Instance_Proc_Addr(XrInstance instance, const char* name, PFN_xrVoidFunction* function) {
  if (function == nullptr || name == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *function = nullptr;
  // A null instance skips the handle check, because the loader needs entry points such as
  // xrCreateInstance before an instance exists. The lock covers this check only and is released
  // when the block ends.
  if (instance != XR_NULL_HANDLE) {
    std::lock_guard<std::mutex> hold(xrsim::Lock());
    if (!xrsim::Live(instance)) return xrsim::Refuse("xrGetInstanceProcAddr", XR_ERROR_HANDLE_INVALID, name);
  }
  if (std::strcmp(name, "xrGetInstanceProcAddr") == 0) {
    *function = reinterpret_cast<PFN_xrVoidFunction>(&Get_Instance_Proc_Addr);
    return XR_SUCCESS;
  }
  // Real functions are looked up before the stubs, so a command found in both places gets its
  // working version.
  if (PFN_xrVoidFunction f = xrsim::Implemented(name)) {
    *function = f;
    return XR_SUCCESS;
  }
  for (std::size_t i = 0; i < Command_Count; ++i)
    if (std::strcmp(name, Command_Names[i]) == 0) {
      *function = Stubs[i];
      return XR_SUCCESS;
    }
  // A name in neither place is refused, and the caller's pointer stays null from the reset at the
  // top.
  return xrsim::Refuse("xrGetInstanceProcAddr", XR_ERROR_FUNCTION_UNSUPPORTED, name);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const Xrsim_Loader_Info* info, Xrsim_Runtime_Request* request) {
  // Both records must match exactly in type, version and size before a field of the request is
  // written, so a failed negotiation leaves the request as it came.
  if (info == nullptr || request == nullptr || info->struct_type != Xrsim_Struct_Loader_Info ||
      info->struct_version != 1 || info->struct_size != sizeof(Xrsim_Loader_Info) ||
      request->struct_type != Xrsim_Struct_Runtime_Request || request->struct_version != 1 ||
      request->struct_size != sizeof(Xrsim_Runtime_Request) || info->min_interface_version > Interface_Version ||
      info->max_interface_version < Interface_Version)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->runtime_interface_version = Interface_Version;
  request->runtime_api_version = XR_CURRENT_API_VERSION;
  request->get_instance_proc_addr = &Get_Instance_Proc_Addr;
  return XR_SUCCESS;
}
