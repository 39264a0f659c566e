// The per-read context of the private-creator handlers and the steps they
// share: value bytes, list growth, count-derived spacings and diagnostic dumps.
#include "imgconv/dicom/nema_private.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgconv/core/header_read.h"
#include "imgconv/core/pixel_coherence.h"
#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Keeps the state of one read as type-erased slots and provides steps that work on the image list
// and its records. Get looks a family up by the address of its key and, on a miss, stores the new
// record together with the function that frees it. Finishing steps collected during the walk may
// ask for that state again, so Finish has to run before Clear. A list that had to grow goes
// straight into the parse state, which keeps the pointer there current. Dumps use none of this
// state and depend on the trace level.
void* NEMA_Private_Context::Find(const void* key) const {
  for (const Slot& s : slots_)
    if (s.key == key) return s.state;
  return nullptr;
}

// On false nothing was stored and the caller still owns `state`, which Get then deletes. Duplicate
// keys are not checked, because Get comes here only after Find has missed.
bool NEMA_Private_Context::Keep(const void* key, void* state, void (*release)(void*)) {
  try {
    slots_.push_back(Slot{key, state, release});
  } catch (...) {
    return false;
  }
  return true;
}

void NEMA_Private_Context::At_End(NEMA_Private_Finish step) {
  // A handler may register at every element, as the GE movie handler does, so a repeat must change
  // nothing.
  for (NEMA_Private_Finish f : finish_)
    if (f == step) return;
  try {
    finish_.push_back(step);
  } catch (...) {
    MEMORY_ERROR_NEW();
  }
}

void NEMA_Private_Context::Finish(Message_Owner window, Kest_Image** list) {
  if (list == nullptr) return;
  // A step may register no further step; copy so the walk stays valid.
  const std::vector<NEMA_Private_Finish> steps = finish_;
  for (NEMA_Private_Finish f : steps) f(window, *this, list);
}

void NEMA_Private_Context::Clear() {
  // Released newest first: a family made during another's first use goes before it.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) it->release(it->state);
  // Emptying the slots lets the destructor call Clear again without releasing a state twice.
  slots_.clear();
  finish_.clear();
}

NEMA_Private_Context& NEMA_Private_Context_Get() { return NEMA_Parse_State_Get()->private_context; }

Nema_Private_Value Nema_Private_Bytes(const DICOM_List* element) {
  // The sign is tested before the cast, since a negative length would become a huge size_t.
  if (element == nullptr || element->data == nullptr || element->length <= 0) return {nullptr, 0};
  return {element->data, static_cast<std::size_t>(element->length)};
}

int Nema_Private_Count(Kest_Image* const* list) {
  int n = 0;
  if (list != nullptr)
    while (list[n] != nullptr) ++n;
  return n;
}

bool Nema_Private_Records(Kest_Image*** list, int count, int* records) {
  int n = Nema_Private_Count(*list);
  if (n < count) {
    n = Kest_Image_Header_Adjust_NbSlices(list, count);
    NEMA_Parse_State_Get()->list = *list;
    // A zero answer carries no count, so the list is counted again; if it is still short, the
    // caller gets false.
    if (n == 0) n = Nema_Private_Count(*list);
  }
  if (records != nullptr) *records = n;
  return n >= count;
}

int Nema_Private_Resize(Message_Owner window, const DICOM_List* element, Kest_Image* r, long x,
                        long y, long z, long t, const char* source) {
  const long sizes[4] = {x, y, z, t};
  // All four sizes are checked before the first write, so a refusal leaves the record whole. With
  // 640, 480, -1 and 30, only the slices keep their value.
  for (long v : sizes)
    if (v == 0 || v > 65535) {
      Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " (%04X,%04X) Size out of range: %ld",
                element != nullptr ? element->group : 0, element != nullptr ? element->element : 0, v);
      return 0;
    }
  // Taken before the fields change, because Fit_Per_Image is given the old number of images.
  const std::size_t had = std::size_t{r->res_z} * r->res_t;
  uint16_t* fields[4] = {&r->res_x, &r->res_y, &r->res_z, &r->res_t};
  for (int i = 0; i < 4; ++i)
    if (sizes[i] > 0) *fields[i] = static_cast<uint16_t>(sizes[i]);
  return nema_group::Fit_Per_Image(r, had, source) ? 1 : -1;
}

void Nema_Private_Raw_8_Bit(Kest_Image* r) {
  r->modality = Kest_Modality_US;
  r->g2.pix_samples = 1;
  r->g2.pix_signed = 0;
  r->g2.pix_config = 0;
  r->g2.pix_store = 8;
  r->g2.pix_size = 8;
  r->g2.compression = 255;
}

bool Nema_Private_Step(Message_Owner window, const DICOM_List* element, const char* what,
                       double extent, long count, float* step) {
  // N positions have N - 1 gaps: an extent of 150 over 4 rows gives a step of 50.
  if (count >= 2) {
    *step = static_cast<float>(extent / static_cast<double>(count - 1));
    return true;
  }
  Error_Fct(window, Flag_Error_Warning,
            "    " NEMA_WARNING " (%04X,%04X) %ld %s: no spacing between them, left unchanged",
            element != nullptr ? element->group : 0, element != nullptr ? element->element : 0,
            count, what);
  return false;
}

namespace {

// `name` with "_NNN" before its extension (n from 1), or `name` itself for 0.
std::string Numbered(const char* name, int n) {
  if (n == 0) return name;
  std::string s(name);
  const std::size_t dot = s.rfind('.');
  char number[8];
  std::snprintf(number, sizeof number, "_%03d", n);
  // With n = 7, "loop.raw" becomes "loop_007.raw"; a name without a dot gets the number at its
  // end.
  s.insert(dot == std::string::npos ? s.size() : dot, number);
  return s;
}

}  // namespace

bool Nema_Private_Dump(Message_Owner window, const char* name, const void* data,
                       std::size_t size) {
  if (Flag_Trace <= 0 || name == nullptr || std::strchr(name, '/') != nullptr) return false;
  if (Kest_Scratch_Dir[0] == '\0') {
    Error_Fct(window, Level_Trace, "No scratch folder: %s not written", name);
    return false;
  }
  std::string folder(Kest_Scratch_Dir);
  if (folder.back() != '/') folder.push_back('/');
  // The copy is made under a fresh name of its own, then linked to its final
  // name: link() never replaces nor follows an existing name, so a name
  // placed there by someone else is never written through.
  std::string temp;
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    temp = folder + ".dump_" + std::to_string(::getpid()) + "_" + std::to_string(i) + ".part";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try; other errors would just repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Error_Fct(window, Level_Trace, "%s not written: %s", name, Error_Perror(errno));
    return false;
  }
  std::FILE* out = ::fdopen(fd, "wb");
  // Without a stream the descriptor is still ours to close; otherwise fclose closes it.
  if (out == nullptr) ::close(fd);
  const bool written = out != nullptr && std::fwrite(data, 1, size, out) == size;
  // Buffered bytes may reach the file only here, so a failed close counts as a failed write.
  const bool closed = out != nullptr && std::fclose(out) == 0;
  bool placed = false;
  std::string final_name;
  if (written && closed) {
    for (int n = 0; n < 1000 && !placed; ++n) {
      final_name = folder + Numbered(name, n);
      if (::link(temp.c_str(), final_name.c_str()) == 0) placed = true;
      else if (errno != EEXIST) break;
    }
  }
  // Saved first because unlink may overwrite errno. Unlinking drops only the temporary name; a
  // linked copy stays under its final one.
  const int saved = errno;
  ::unlink(temp.c_str());
  if (!placed) {
    Error_Fct(window, Level_Trace, "%s not written: %s", name, Error_Perror(saved));
    return false;
  }
  Error_Fct(window, Level_Trace, "Private data written to %s (%zu bytes)", final_name.c_str(),
            size);
  return true;
}
