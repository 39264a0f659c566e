#include "plugins/system/system_load/read_ahead.h"

#include <new>

#include "core/services/read_ahead.h"
#include "imgconv/core/codec_threads.h"
#include "imgconv/core/image_record.h"
#include "plugins/system/system_load/read_file.h"
#include "plugins/system/system_load/read_names.h"
#include "support/utilcore/messages.h"

namespace {

// One file decoded on a worker of the core's read-ahead pool.
struct Decoded {
  Read_Decoded out;
  bool redo = false;  // the read would ask the user: its line reads it again
};

void Free_Records(Kest_Image** list) {
  if (list != nullptr) Kest_Image_Header_Free_List(hwnd, list);
}

void* Decode(const char* path) {
  auto* d = new (std::nothrow) Decoded;
  if (d == nullptr) return nullptr;
  const std::string name = path;
  Read_Decode_Work work;
  {
    // The strip's steps wait for the line that takes the file, like its
    // messages: workers on every core would otherwise queue for its lock.
    // Other files decode on the other cores: a decoder's own threads would
    // only compete with them.
    const Kest_Codec_Single_Thread single;
    Progress_Capture progress;
    Message_Capture capture;
    d->out.list = Read_File_Decode(name, read_names::Split(name.c_str()), &work);
    if (capture.Asked()) work.redo = true;
    d->out.said = capture.Take();
    d->out.progress = progress.Kept();
  }
  d->out.steps = work.steps;
  d->redo = work.redo;
  if (d->redo) {
    Free_Records(d->out.list);
    d->out.list = nullptr;
  }
  return d;
}

void Discard(void* result) {
  auto* d = static_cast<Decoded*>(result);
  if (d == nullptr) return;
  Free_Records(d->out.list);
  delete d;
}

const Read_Ahead_Hooks Hooks = {&Decode, &Discard};

}  // namespace

namespace read_ahead {

void Install() { Read_Ahead_Install(&Hooks); }

void Uninstall() { Read_Ahead_Install(nullptr); }

std::optional<Read_Decoded> Take(const std::string& path, const struct stat& seen) {
  auto* d = static_cast<Decoded*>(Read_Ahead_Take(path, &seen));
  if (d == nullptr) return std::nullopt;
  if (d->redo) {
    Discard(d);
    return std::nullopt;
  }
  Read_Decoded out = std::move(d->out);
  d->out.list = nullptr;
  Discard(d);
  return out;
}

}  // namespace read_ahead
