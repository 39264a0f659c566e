#include "core/gpu_volume/saved_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/model/class_ids.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/tree_2d.h"
#include "core/services/script_engine.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_library.h"
#include "platform/os/os_places.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/volume_place.h"

namespace {

// "threshold" and "filter" give back the grey level and the filter radius
// the labels were made with: the load thresholds the volume again.
// "transform" and "main" give back the 3D view and the tools and modes
// that were open; the tools' words their looks. Left out: the words whose
// commands also write files or change the voxel budget ("write",
// "histogram", "reslice"), whose lines a saved set's script does not hold.
constexpr const char* State_Words[] = {
    "2d",     "selector", "window", "interface", "tag",      "marker",  "brush",  "color",   "colormap",
    "undo",   "opengl",   "cuda",   "regional",  "file",     "select",  "geom",   "read",    "threshold",
    "filter", "transform", "main",  "rotate",    "roi",      "background", "grid", "overlay", "light",
    "gamma",  nullptr};

constexpr char Staging_Tail[] = "new";

// The three files of a set, in the order they are renamed into place.
const std::string Saved_Set_Names::* const Files[] = {&Saved_Set_Names::script, &Saved_Set_Names::gli,
                                                       &Saved_Set_Names::tag};

void Report(const char* what, const std::string& path, int error) {
  Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saved_Data_Set, what, path.c_str(), std::strerror(error));
}

// Makes the renames done so far durable: the folder's entries are flushed.
void Sync_Folder(const std::string& any_file) {
  const std::size_t slash = any_file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : any_file.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Renames the staged files that exist over the set; false after a report.
bool Rename_Staged(const Saved_Set_Names& names) {
  const Saved_Set_Names staged = Saved_Set_Names_With(names, Staging_Tail);
  for (const auto file : Files) {
    const std::string& from = staged.*file;
    if (!Exists(from)) continue;  // renamed before the interruption
    if (std::rename(from.c_str(), (names.*file).c_str()) != 0) {
      Report("cannot put in place", names.*file, errno);
      return false;
    }
  }
  Sync_Folder(names.base);
  return true;
}

}  // namespace

const char* const* Saved_Set_Script_Words = State_Words;

bool Saved_Set_Line_Runs(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t\r");
  if (at == std::string::npos || line[at] == ';' || line[at] == '$') return true;
  if (line[at] == '@') return false;
  const std::size_t end = line.find_first_of(" \t\r", at);
  const std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // A line that is no command (a brace of a block) is the engine's to judge.
  if (word.empty() || word.back() != ':') return true;
  return Script_Word_In(Saved_Set_Script_Words, word.c_str());
}

int Saved_Set_Keep_State_Lines(const char* path) {
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return 0;
  std::string text, line;
  bool dropped = false;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (Saved_Set_Line_Runs(line)) {
      text += line;
      if (c == '\n') text += '\n';
    } else {
      dropped = true;
    }
    line.clear();
    if (c == EOF) break;
  }
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  if (!read) return 0;
  if (!dropped) return 1;
  Aside_File out;
  if (!out.Open(path, false)) return 0;
  std::fputs(text.c_str(), out.Stream());
  return out.Commit() ? 1 : 0;
}

bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out) {
  if (record == nullptr || out == nullptr || record->input == nullptr || record->input[0] == 0) return false;
  std::string base = record->input;
  if (siblings > 1) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%03d.%03d", static_cast<int>(record->g1.series_num),
                  static_cast<int>(record->g1.acquisition_num));
    base += tail;
  }
  *out = Saved_Set_Names_At(std::move(base));
  return true;
}

Vorlan_2D_Frame* Saved_Set_First_Frame(Vorlan_2D* group) {
  if (group == nullptr) return nullptr;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* child = group->Child_At(i);
    if (child != nullptr && child->Class_Magic_Get() == MAGIC_2D && child->Class_A_Get() == CLASS_2D_FRAME)
      return static_cast<Vorlan_2D_Frame*>(child);
  }
  return nullptr;
}

bool Saved_Set_Names_Of_Group(Vorlan_2D* group, Saved_Set_Names* out) {
  Vorlan_2D_Frame* frame = Saved_Set_First_Frame(group);
  const Kest_Image* record = frame != nullptr ? frame->Image : nullptr;
  // A record read from a caller's stream has no file name to save under.
  if (record == nullptr || record->input_shared != nullptr) return false;
  const Vorlan_2D* parent = group->Parent_Get_Pt();
  return Saved_Set_Names_Of(record, parent != nullptr ? parent->Child_Get_Nb() : 0, out);
}

Saved_Set_Names Saved_Set_Names_At(std::string base) {
  Saved_Set_Names out;
  out.base = std::move(base);
  out.script = out.base + ".scp";
  out.gli = out.base + ".gli";
  out.tag = out.base + ".tag";
  return out;
}

Saved_Set_Names Saved_Set_Names_With(const Saved_Set_Names& names, const char* tail) {
  return Saved_Set_Names_At(names.base + "." + tail);
}

std::string Saved_Set_Marker(const Saved_Set_Names& names) { return names.base + ".commit"; }

bool Saved_Set_On_Disk(const Saved_Set_Names& names) {
  for (const auto file : Files)
    if (Exists(names.*file)) return true;
  return Exists(Saved_Set_Marker(names));
}

int Saved_Set_Settle(const Saved_Set_Names& names) {
  const std::string marker = Saved_Set_Marker(names);
  if (!Exists(marker)) return 1;
  if (!Rename_Staged(names)) return 0;
  if (std::remove(marker.c_str()) != 0 && errno != ENOENT) {
    Report("cannot remove", marker, errno);
    return 0;
  }
  return 1;
}

void Saved_Set_Remove_Leftovers(const Saved_Set_Names& names) {
  // Staged files are leftovers only once the set is settled: the marker
  // is gone then.
  const Saved_Set_Names staged = Saved_Set_Names_With(names, Staging_Tail);
  for (const auto file : Files) {
    (void)Aside_Remove_Leftovers(names.*file);
    (void)Aside_Remove_Leftovers(staged.*file);
    if (std::remove((staged.*file).c_str()) != 0 && errno != ENOENT) Report("cannot remove", staged.*file, errno);
  }
  (void)Aside_Remove_Leftovers(Saved_Set_Marker(names));
}

int Saved_Set_Write_Volumes(const Saved_Set_Names& names, int (*script)(const char* path),
                      const std::function<int(const char* staged_base)>& volumes) {
  if (script == nullptr || !volumes) return 0;
  // An earlier save killed after its marker is finished first, so its
  // staged files are not taken for this one's.
  if (Saved_Set_Settle(names) != 1) return 0;
  Saved_Set_Remove_Leftovers(names);
  const Saved_Set_Names staged = Saved_Set_Names_With(names, Staging_Tail);
  // A save that fails before its marker leaves nothing of its own beside
  // the set (a full disk took the volumes after the script): its staged
  // files are no set, and the next save or load would only remove them.
  const auto failed = [&] {
    Saved_Set_Remove_Leftovers(names);
    return 0;
  };
  if (script(staged.script.c_str()) != 1 || Saved_Set_Keep_State_Lines(staged.script.c_str()) != 1) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saved_Data_Set_The_State_Script, staged.script.c_str());
    return failed();
  }
  // Fewer than both volumes would pair the new script with an old volume.
  const int written = volumes(staged.base.c_str());
  if (written != 2) {
    if (written > 0)
      Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saved_Data_Set_Only_Of_The, written, names.base.c_str());
    return failed();  // otherwise the writer reported why
  }

  // Every staged file is complete: from here on the set is the new one.
  const std::string marker = Saved_Set_Marker(names);
  Aside_File mark;
  if (!mark.Open(marker.c_str(), false)) {
    Report("cannot create", marker, errno);
    return failed();
  }
  std::fprintf(mark.Stream(), "%s\n%s\n%s\n", staged.script.c_str(), staged.gli.c_str(), staged.tag.c_str());
  if (!mark.Commit()) {
    Report("cannot create", marker, errno);
    return failed();
  }
  Sync_Folder(marker);
  return Saved_Set_Settle(names);
}

const char* Saved_Set_Shape_Fault(const double res[4], const float org[3], const float inc[3]) {
  for (int a = 0; a < 3; ++a) {
    // Buffer 80 keeps each size in 16 bits.
    if (!(res[a] >= 1 && res[a] <= 65535 && res[a] == static_cast<unsigned>(res[a])))
      return "a size outside 1 to 65535";
  }
  if (res[3] != 1) return res[3] > 1 ? "more than one frame" : "a frame count below one";
  // Buffer 81 holds the origin and spacing as floats.
  const unsigned sizes[3] = {unsigned(res[0]), unsigned(res[1]), unsigned(res[2])};
  return Volume_Place_Fault(org, inc, sizes);
}

const char* Saved_Set_Volume_Fault(const Data_Volume& volume) {
  const double res[4] = {double(volume.res[0]), double(volume.res[1]), double(volume.res[2]),
                         volume.res[3] == 0 ? 1.0 : double(volume.res[3])};
  return Saved_Set_Shape_Fault(res, volume.org, volume.inc);
}

int Saved_Set_Write(const Saved_Set_Names& names, const Data_Volume& volume, Data_Write_Volume_Fn write,
                    int (*script)(const char* path)) {
  if (write == nullptr || volume.grey == nullptr || volume.tag == nullptr) return 0;
  // Its load would refuse such a set, and the one on disk would be lost to
  // it: the user hears now, while the labels are still in memory.
  if (const char* fault = Saved_Set_Volume_Fault(volume)) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saved_Data_Set_Not_Written, names.base.c_str(), fault);
    return 0;
  }
  return Saved_Set_Write_Unchecked(names, volume, write, script);
}

int Saved_Set_Write_Unchecked(const Saved_Set_Names& names, const Data_Volume& volume, Data_Write_Volume_Fn write,
                              int (*script)(const char* path)) {
  if (write == nullptr || volume.grey == nullptr || volume.tag == nullptr) return 0;
  // Frames 0 count as 1, as the writer counts them; a negative size none.
  std::uint64_t n = 1;
  for (int a = 0; a < 4; ++a)
    n *= static_cast<std::uint64_t>(a == 3 && volume.res[3] == 0 ? 1 : std::max(volume.res[a], 0));
  // The labels without the marks of the moment (the brush under the
  // pointer, a preview), as a copy only when there are any: the live volume
  // keeps showing them. The copy comes from the pixel memory, whose pages
  // are kept: fresh pages for a volume's labels cost more than the save.
  Data_Volume saved = volume;
  const bool marks = n > 0 && Saved_Set_Has_Transient_Marks(volume.tag, n);
  const std::unique_ptr<std::uint8_t, void (*)(void*)> labels(
      marks ? static_cast<std::uint8_t*>(Pixel_Alloc(n)) : nullptr, Pixel_Free);
  if (marks) {
    if (labels == nullptr) {
      Error_Fct(hwnd, Level_Error, gpu_volume_texts::Line_Of_Memory_Error_In_New, __LINE__, __FILE__);
      return 0;
    }
    Saved_Set_Labels_Only(volume.tag, labels.get(), n);
    saved.tag = labels.get();
  }
  return Saved_Set_Write_Volumes(names, script, [&](const char* staged) { return write(staged, &saved); });
}

bool Saved_Set_Has_Transient_Marks(const std::uint8_t* labels, std::uint64_t n) {
  // Blocks of OR-ed bytes, so that the loop vectorises and a mark early in
  // the volume ends the scan soon.
  constexpr std::uint64_t Block = 1 << 16;
  for (std::uint64_t at = 0; at < n; at += Block) {
    const std::uint64_t end = std::min(n, at + Block);
    std::uint8_t any = 0;
    for (std::uint64_t i = at; i < end; ++i) any = static_cast<std::uint8_t>(any | labels[i]);
    if ((any & Saved_Set_Transient_Marks) != 0) return true;
  }
  return false;
}

void Saved_Set_Labels_Only(const std::uint8_t* from, std::uint8_t* to, std::uint64_t n) {
  constexpr std::uint8_t keep = static_cast<std::uint8_t>(~Saved_Set_Transient_Marks);
  for (std::uint64_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(from[i] & keep);
}

bool Saved_Set_Volume_Of(Vorlan_2D* group, std::uint32_t flag, Data_Volume* out) {
  if (group == nullptr || out == nullptr) return false;
  *out = Data_Volume{};
  Vorlan_2D* labels_on = group;
  if ((flag & CUDA_FLAG_SHARE_TAG) != 0 && group->Parent_Get_Pt() != nullptr) labels_on = group->Parent_Get_Pt();
  Vorlan_Buffer* b80 = group->User_Get(USER_CUDA_CAR_RES);
  Vorlan_Buffer* b81 = group->User_Get(USER_CUDA_CAR_ORG);
  Vorlan_Buffer* b82 = labels_on->User_Get(USER_CUDA_CAR_TAG);
  Vorlan_Buffer* b83 = group->User_Get(USER_CUDA_CAR_GLI);
  if (b80 == nullptr || b81 == nullptr || b82 == nullptr || b83 == nullptr || b80->Data_Get() == nullptr ||
      b81->Data_Get() == nullptr || b82->Data_Get() == nullptr || b83->Data_Get() == nullptr ||
      b80->Size_Get() < 12 || b81->Size_Get() < 24)
    return false;
  const auto* res = static_cast<const std::uint16_t*>(b80->Data_Get());
  // Entries 0-2 size the labels, 3-5 the grey levels: they must agree.
  if (res[0] != res[3] || res[1] != res[4] || res[2] != res[5]) return false;
  const std::uint64_t n = std::uint64_t{res[0]} * res[1] * res[2];
  if (n == 0 || b82->Size_Get() < n || b83->Size_Get() < n * 4) return false;
  const auto* org = static_cast<const float*>(b81->Data_Get());
  for (int a = 0; a < 3; ++a) {
    out->res[a] = res[a];
    out->org[a] = org[a];
    out->inc[a] = org[3 + a];
  }
  out->res[3] = 1;
  Saved_Set_Directions(group, out);
  out->tag = static_cast<const std::uint8_t*>(b82->Data_Get());
  out->grey = static_cast<const float*>(b83->Data_Get());
  return true;
}

void Saved_Set_Directions(Vorlan_2D* group, Data_Volume* out) {
  static constexpr float X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  std::memcpy(out->dir_h, X, sizeof X);
  std::memcpy(out->dir_v, Y, sizeof Y);
  if (Vorlan_2D_Frame* frame = Saved_Set_First_Frame(group); frame != nullptr && frame->Image != nullptr) {
    const Kest_Image* r = frame->Image;
    const float h[3] = {float(r->g1.orient_h.x), float(r->g1.orient_h.y), float(r->g1.orient_h.z)};
    const float v[3] = {float(r->g1.orient_v.x), float(r->g1.orient_v.y), float(r->g1.orient_v.z)};
    if (h[0] != 0 || h[1] != 0 || h[2] != 0) std::memcpy(out->dir_h, h, sizeof h);
    if (v[0] != 0 || v[1] != 0 || v[2] != 0) std::memcpy(out->dir_v, v, sizeof v);
  }
}

Os_Library* Saved_Set_Open_Writer(const char* name) {
  if (name == nullptr) name = "";
  if (std::string(name).find('/') == std::string::npos) {
    const std::string beside = Os_Install_Dir() + name;
    if (Os_Library* library = Os_Library_Open(beside.c_str())) return library;
  }
  return Os_Library_Open(name);
}
