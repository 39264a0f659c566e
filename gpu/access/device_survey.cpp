/*
 * Looks for the first device the program can use and, when there is none, tells the user why and
 * ends the process. The survey reaches the device runtime only through the function pointers of
 * the query it is given, and a missing pointer counts as a failed call. It leaves its findings in
 * a choice record, from which the refusal functions later pick their wording.
 */
#include "gpu/access/device_survey.h"

#include <cstdio>
#include <cstdlib>

#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr char No_Cuda_Text[] =
    "This program work with GPU acceleration.\n\nIn order to run, you need a graphic card\nthat contain the NVidia "
    "chipset and support\nat least CUDA 3.0 operations.";

// A macro, not a constant, so that it joins the literal after it into one format string; its %d
// takes the device index, which must be the first argument.
#define DEVICE_LINE "    CUDA[" STYLE_BLUE "%d" STYLE_BLACK "]: "

void Device_Lines(int i, const cudaDeviceProp& p) {
  Error_Fct(hwnd, Level_Report, DEVICE_LINE "revision = " STYLE_BLUE "%d.%d", i, p.major, p.minor);
  Error_Fct(hwnd, Level_Report, DEVICE_LINE "name = " STYLE_BLUE "%s", i, p.name);
  Error_Fct(hwnd, Level_Report, DEVICE_LINE "warp size = " STYLE_BLUE "%d", i, p.warpSize);
  Error_Fct(hwnd, Level_Report, DEVICE_LINE "thread/block = " STYLE_BLUE "%d", i, p.maxThreadsPerBlock);
  Error_Fct(hwnd, Level_Report, DEVICE_LINE "thread dim = " STYLE_BLUE "%d / %d / %d", i, p.maxThreadsDim[0],
            p.maxThreadsDim[1], p.maxThreadsDim[2]);
}

}  // namespace

// Answers the index of the chosen device, or a negative number for none. The record is reset
// first, so after an early return the fields not yet reached keep their defaults.
int Gpu_Device_Survey(const Gpu_Device_Query& q, Gpu_Device_Choice* out) {
  *out = Gpu_Device_Choice{};
  Error_Fct(hwnd, Level_Report, STYLE_BOLD "Looking for CUDA graphic cards...");
  int runtime = 0, driver = 0;
  const bool runtime_ok = q.runtime_version != nullptr && q.runtime_version(&runtime) == cudaSuccess;
  const bool driver_ok = q.driver_version != nullptr && q.driver_version(&driver) == cudaSuccess;
  if (runtime_ok) Error_Fct(hwnd, Level_Trace, "cuda Runtime Version = %d", runtime);
  if (driver_ok) Error_Fct(hwnd, Level_Trace, "cuda Driver Version = %d", driver);
  std::size_t free_bytes = 0, total = 0;
  // Without both versions the memory counts as none, as on a machine
  // without a driver.
  if (!runtime_ok || !driver_ok || q.memory == nullptr || q.memory(&free_bytes, &total) != cudaSuccess) total = 0;
  out->memory = total != 0;
  if (!out->memory) return -1;

  char size[Int_Text_Size];
  Error_Fct(hwnd, Level_Report, "    This system support CUDA operations");
  Error_Fct(hwnd, Level_Report, "    We can access " STYLE_BLUE "%s" STYLE_BLACK " of GPU memory",
            Int_2_Byte(static_cast<long long>(total), size));
  Error_Fct(hwnd, Level_Report, "    CUDA: run time version = " STYLE_BLUE "%d", runtime);
  Error_Fct(hwnd, Level_Report, "    CUDA: driver version = " STYLE_BLUE "%d", driver);

  int count = 0;
  out->count_error = q.count != nullptr ? q.count(&count) : cudaErrorInvalidValue;
  if (out->count_error != cudaSuccess) return -1;
  out->count = count;
  Error_Fct(hwnd, Level_Report, "    CUDA: " STYLE_BLUE "%d" STYLE_BLACK " devices", count);
  for (int i = 0; i < count; ++i) {
    cudaDeviceProp p{};
    // A device that can't be read is passed over without counting as skipped, so it never leads to
    // the "only support" wording.
    if (q.properties == nullptr || q.properties(&p, i) != cudaSuccess) continue;
    Device_Lines(i, p);
    if (p.major < Gpu_Device_Major_Min) {
      ++out->skipped;
      // Each refused device overwrites the last: with revisions 2.1 and then 1.3 refused, the
      // refusal text names 1.3.
      out->old_major = p.major;
      out->old_minor = p.minor;
      Error_Fct(hwnd, Level_Warning,
                DEVICE_LINE STYLE_WARNING " revision %d.%d is below 3.0: this device is not used", i, p.major,
                p.minor);
      continue;
    }
    // The first accepted device wins; the loop goes on only to report the others. With device 0
    // refused and 1 and 2 accepted, the answer is 1.
    if (out->device < 0) out->device = i;
  }
#if !defined(VORLAN_CUDA)
  if (out->device >= 0)
    Error_Fct(hwnd, Level_Report, "    No NVIDIA device in this build: the GPU work runs on the " STYLE_BLUE "CPU device");
#endif
  Error_Fct(hwnd, Level_Report, STYLE_BOLD "...Done");
  return out->device;
}

void Gpu_Device_Refusal_Text(const Gpu_Device_Choice& choice, char* out, unsigned size) {
  if (out == nullptr || size == 0) return;
  // Devices may have been skipped although a later one was chosen, so this text fits only a survey
  // that found none.
  if (choice.memory && choice.skipped > 0) {
    std::snprintf(out, size, "%s" "\n\nYour card only support CUDA %d.%d", No_Cuda_Text, choice.old_major,
                  choice.old_minor);
  } else {
    std::snprintf(out, size, "%s", No_Cuda_Text);
  }
}

// Never returns. Without a message function it ends silently; std::exit, unlike the _Exit of
// Cuda_Fatal_Error, still runs static destructors.
void Gpu_Device_Refuse(const Gpu_Device_Choice& choice) {
  char text[512];
  Gpu_Device_Refusal_Text(choice, text, sizeof text);
  // The same test as in Gpu_Device_Refusal_Text, so that caption and height match the longer text.
  const bool old = choice.memory && choice.skipped > 0;
  if (Cuda_Fatal_Message_Fct show = Cuda_Fatal_Message)
    (void)show("ERROR", old ? "CUDA 3.0 not supported" : "CUDA not supported", text, 350, old ? 200 : 180);
  std::fflush(nullptr);
  std::exit(Gpu_Device_Refused_Exit_Code);
}
