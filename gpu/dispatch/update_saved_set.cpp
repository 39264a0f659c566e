// The load stage's reader of a saved data set: the .tag and .gli volumes
// that the writer of saved data (support/datawriter) wrote, back into the
// group's host copies (user buffers 80 to 83) and on to the device.
//
// The volumes are IGB files as that writer writes them: a text header of
// key:value tokens ended by a form feed, then the voxels (one byte a voxel
// in the .tag file, one little-endian float in the .gli file), x fastest.
// The conversion core has no reader for this header, so it is read here,
// within the first Header_Max bytes. Every length comes from the header and
// is checked against the file's size before anything is allocated or read:
// the writer writes the header and the voxels and nothing else, so a file
// of any other size was changed after the save. The header's crc32 (files
// written before it have none) is the CRC-32 of the voxels, checked once
// they are read; its crc32_header (files written before it have none
// either) that of the header itself, checked before anything is made of
// it. Whatever the checks, every number is held to what the load does with
// it before a buffer is touched.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/saved_set.h"
#include "core/model/data_buffer.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/crc32.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

static_assert(sizeof(float) == 4, "the .gli file holds 32-bit floats");
static_assert(Saved_Set_Transient_Marks == CUDA_TAG_PREVIEW, "a saved set drops the preview marks");

namespace {

// The writer puts the voxels at byte 1024; a little room beyond for a
// hand-made header.
constexpr std::size_t Header_Max = 4096;

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, File_Closer>;

// What the stage takes from a saved volume's header.
struct Saved_Volume {
  unsigned res[3] = {};      // voxels along x, y, z
  float org[3] = {};         // position of the first voxel
  float inc[3] = {1, 1, 1};  // spacing
  std::uint64_t offset = 0;  // of the first voxel
  std::uint64_t size = 0;    // of the file
  bool has_crc = false;      // the header holds the voxels' CRC-32
  std::uint32_t crc = 0;
};

bool Number(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *out = v;
  return true;
}

// A CRC-32 as the writer writes it: eight hexadecimal digits, nothing else.
bool Hex8(const std::string& text, std::uint32_t* out) {
  if (text.size() != 8) return false;
  std::uint32_t v = 0;
  for (const char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  *out = v;
  return true;
}

// Reads the header of `path` for voxels of type `type` ("byte" or "float").
// False after a report naming the file and the fault: level 2 for a header
// that is malformed or says what the load cannot use, level 1 for one
// changed after its save.
bool Read_Header(const std::string& path, const char* type, Saved_Volume* v) {
  auto refuse = [&](const char* why) {
    Error_Fct(hwnd, Level_Warning, "Saved data set: %s: %s", path.c_str(), why);
    return false;
  };
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return refuse("cannot be opened");
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return refuse("cannot be read");
  const long end = std::ftell(f.get());
  if (end < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return refuse("cannot be read");
  v->size = static_cast<std::uint64_t>(end);
  char text[Header_Max];
  const std::size_t got = std::fread(text, 1, sizeof text, f.get());
  const char* stop = static_cast<const char*>(std::memchr(text, '\f', got));
  if (stop == nullptr) return refuse("no end of header (form feed) in its first 4096 bytes");
  v->offset = static_cast<std::uint64_t>(stop - text) + 1;

  double res[4] = {0, 0, 0, 1};
  bool seen[3] = {};
  std::string voxel_type;
  std::vector<std::string> keys;  // each word once: which of two would hold?
  std::size_t header_crc_at = 0, header_crc_length = 0;
  std::uint32_t header_crc = 0;
  const std::string header(text, static_cast<std::size_t>(stop - text));
  std::size_t p = 0;
  while ((p = header.find_first_not_of(" \t\r\n,;", p)) != std::string::npos) {
    const std::size_t e = header.find_first_of(" \t\r\n,;", p);
    const std::string token = header.substr(p, e == std::string::npos ? std::string::npos : e - p);
    const std::size_t token_at = p;
    p = e;
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) return refuse("a header word without ':'");
    const std::string key = token.substr(0, colon), value = token.substr(colon + 1);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return refuse("a header word given twice");
    keys.push_back(key);
    static const char* const axes[3] = {"x", "y", "z"};
    static const char* const orgs[3] = {"org_x", "org_y", "org_z"};
    static const char* const incs[3] = {"inc_x", "inc_y", "inc_z"};
    double d = 0;
    for (int a = 0; a < 3; ++a) {
      if (key == axes[a]) {
        if (!Number(value, &res[a])) return refuse("a size that is not a number");
        seen[a] = true;
      } else if (key == orgs[a] || key == incs[a]) {
        if (!Number(value, &d)) return refuse("a position or spacing that is not a number");
        (key == orgs[a] ? v->org : v->inc)[a] = static_cast<float>(d);
      }
    }
    if (key == "t" && !Number(value, &res[3])) return refuse("a frame count that is not a number");
    if (key == "type") voxel_type = value;
    if (key == "crc32") {
      if (!Hex8(value, &v->crc)) return refuse("a crc32 that is not eight hexadecimal digits");
      v->has_crc = true;
    }
    if (key == "crc32_header") {
      if (!Hex8(value, &header_crc)) return refuse("a crc32_header that is not eight hexadecimal digits");
      header_crc_at = token_at;
      header_crc_length = token.size();
    }
  }
  // Sets written before the header carried its own check have none.
  if (header_crc_length != 0) {
    const std::uint32_t crc = Crc32_Around(reinterpret_cast<const std::uint8_t*>(text),
                                           static_cast<std::size_t>(v->offset), header_crc_at, header_crc_length);
    if (crc != header_crc) {
      Error_Fct(hwnd, Level_Error,
                "The saved file's header does not hold the values it was saved with (CRC-32 %08x, it says "
                "%08x):\n%s",
                static_cast<unsigned>(crc), static_cast<unsigned>(header_crc), path.c_str());
      return false;
    }
  }
  if (!seen[0] || !seen[1] || !seen[2]) return refuse("no x, y or z size in the header");
  // The rule every save is held to, so that nothing saved is refused here.
  if (const char* fault = Saved_Set_Shape_Fault(res, v->org, v->inc)) return refuse(fault);
  for (int a = 0; a < 3; ++a) v->res[a] = static_cast<unsigned>(res[a]);
  if (voxel_type != type) return refuse(std::strcmp(type, "byte") == 0 ? "not a volume of bytes" : "not a volume of floats");
  return true;
}

// Reads past the page cache go in whole 4 KiB blocks through a staging
// buffer of the pixel memory (kept pages).
constexpr std::size_t Direct_Align = 4096;
constexpr std::size_t Direct_Chunk = std::size_t{8} << 20;

struct Fd_Closer {
  int fd;
  ~Fd_Closer() {
    if (fd >= 0) close(fd);
  }
};

// Reads `bytes` at `offset` of `path` into `out` past the page cache: the
// writer of saved data wrote the set past it, and a volume of hundreds of
// megabytes read through it takes as many fresh pages, which on a virtual
// machine cost several times the disk's own time. 1 read, 0 not possible
// here (the caller reads through the cache), -1 short or failed.
int Read_Direct(const std::string& path, std::uint64_t offset, void* out, std::uint64_t bytes) {
  const Fd_Closer file{open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC)};
  if (file.fd < 0) return 0;
  void* raw = Pixel_Alloc(Direct_Chunk + Direct_Align);
  if (raw == nullptr) return 0;
  const std::unique_ptr<void, void (*)(void*)> keep(raw, Pixel_Free);
  auto* buffer = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + Direct_Align - 1) &
                                                  ~std::uintptr_t{Direct_Align - 1});
  auto* to = static_cast<unsigned char*>(out);
  std::uint64_t at = offset & ~std::uint64_t{Direct_Align - 1};  // the block holding the first byte
  const std::uint64_t end = offset + bytes;
  while (at < end) {
    ssize_t got = pread(file.fd, buffer, Direct_Chunk, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // A file system that takes the flag but not the reads, or a read cut
    // off mid-way: the cache's read does it all again (and reports).
    if (got < 0) return 0;
    if (got == 0) return -1;
    // The part of this block run that lies within [offset, end).
    const std::uint64_t from = std::max(at, offset), upto = std::min(at + static_cast<std::uint64_t>(got), end);
    if (upto > from) std::memcpy(to + (from - offset), buffer + (from - at), static_cast<std::size_t>(upto - from));
    at += static_cast<std::uint64_t>(got);
  }
  return 1;
}

// Reads `bytes` at `offset` of `path` into `out`; false when short.
bool Read_At(const std::string& path, std::uint64_t offset, void* out, std::uint64_t bytes) {
  if (const int direct = Read_Direct(path, offset, out, bytes); direct != 0) return direct == 1;
  File f(std::fopen(path.c_str(), "rb"));
  return f && std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, bytes, f.get()) == bytes;
}

// Buffer `id` of `on`, made with `bytes` of data (none for 0) when missing.
Vorlan_Buffer* Buffer(Vorlan_2D* on, std::uint32_t id, const char* name, std::uint32_t bytes) {
  Vorlan_Buffer* b = on->User_Get(id);
  if (b != nullptr) return b;
  b = new (std::nothrow) Vorlan_Buffer(CUDA_BUFFER_PRIORITY);
  if (b == nullptr) return nullptr;
  b->Name_Set("%s", name);
  if (bytes != 0 && b->Data_New(bytes) == nullptr) {
    delete b;
    return nullptr;
  }
  (void)on->User_Set(id, b);
  return b;
}

// Gives `b` at least `bytes` of data (a buffer kept from an earlier set
// may be smaller).
bool Room(Vorlan_Buffer* b, std::uint64_t bytes) {
  if (b->Data_Get() != nullptr && b->Size_Get() < bytes) b->Data_Delete();
  return b->Data_Get() != nullptr || b->Data_New(static_cast<std::uint32_t>(bytes)) != nullptr;
}

// Reads the `bytes` voxels of `path` (header `v`) into `out` and checks
// them against the header's CRC-32; false after a report.
bool Read_Voxels(const std::string& path, const Saved_Volume& v, void* out, std::uint64_t bytes) {
  if (!Read_At(path, v.offset, out, bytes)) {
    Error_Fct(hwnd, Level_Error, "The saved file cannot be read:\n%s", path.c_str());
    return false;
  }
  if (!v.has_crc) return true;
  const std::uint32_t crc = Crc32(0, static_cast<const std::uint8_t*>(out), bytes);
  if (crc == v.crc) return true;
  Error_Fct(hwnd, Level_Error,
            "The saved file does not hold the voxels it was saved with (CRC-32 %08x, its header says %08x):\n%s",
            static_cast<unsigned>(crc), static_cast<unsigned>(v.crc), path.c_str());
  return false;
}

int Memory_Error(int line) {
  Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in new", line, __FILE__);
  return 0;
}

}  // namespace

int Saved_Set_Read(Vorlan_2D* group, const char* base) {
  if (group == nullptr || base == nullptr) return 0;
  const std::string tag_name = std::string(base) + ".tag", gli_name = std::string(base) + ".gli";
  Saved_Volume T, G;
  if (!Read_Header(tag_name, "byte", &T) || !Read_Header(gli_name, "float", &G)) return 0;
  if (T.res[0] != G.res[0] || T.res[1] != G.res[1] || T.res[2] != G.res[2]) {
    Error_Fct(hwnd, Level_Error, "The saved files do not match:\n%s: %ux%ux%u\n%s: %ux%ux%u", tag_name.c_str(), T.res[0],
              T.res[1], T.res[2], gli_name.c_str(), G.res[0], G.res[1], G.res[2]);
    return 0;
  }
  // The writer gives both files the same origin and spacing; the load
  // takes the label file's.
  bool same_place = true;
  for (int a = 0; a < 3; ++a) same_place = same_place && T.org[a] == G.org[a] && T.inc[a] == G.inc[a];
  if (!same_place) {
    Error_Fct(hwnd, Level_Error,
              "The saved files do not match:\n%s: origin %g %g %g, spacing %g %g %g\n%s: origin %g %g %g, spacing %g "
              "%g %g",
              tag_name.c_str(), double(T.org[0]), double(T.org[1]), double(T.org[2]), double(T.inc[0]),
              double(T.inc[1]), double(T.inc[2]), gli_name.c_str(), double(G.org[0]), double(G.org[1]),
              double(G.org[2]), double(G.inc[0]), double(G.inc[1]), double(G.inc[2]));
    return 0;
  }
  const std::uint64_t n = std::uint64_t{T.res[0]} * T.res[1] * T.res[2];
  // A host copy's size is 32 bits: the grey levels take four bytes a voxel.
  if (n > 0xFFFFFFFFull / 4) {
    Error_Fct(hwnd, Level_Error, "The saved files hold more voxels (%ux%ux%u) than the program keeps of a volume:\n%s\n%s",
              T.res[0], T.res[1], T.res[2], tag_name.c_str(), gli_name.c_str());
    return 0;
  }
  if (T.size < T.offset + n || G.size < G.offset + n * 4) {
    Error_Fct(hwnd, Level_Error, "The saved files are shorter than their headers say:\n%s\n%s", tag_name.c_str(),
              gli_name.c_str());
    return 0;
  }
  if (T.size != T.offset + n || G.size != G.offset + n * 4) {
    Error_Fct(hwnd, Level_Error, "The saved files are longer than their headers say:\n%s\n%s", tag_name.c_str(),
              gli_name.c_str());
    return 0;
  }
  // A set refused from here on leaves the group's host copies as a refusal
  // before this point does: the buffers made here go again, voxels read
  // into kept ones are dropped, and the size, origin and spacing are
  // written only once the voxels are in, so that none of the refused set
  // stays to describe the volume read from the frames instead.
  constexpr std::uint32_t ids[4] = {USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI};
  bool kept[4];
  for (int i = 0; i < 4; ++i) kept[i] = group->User_Get(ids[i]) != nullptr;
  Vorlan_Buffer* b80 = Buffer(group, USER_CUDA_CAR_RES, "Cuda Car_Res", 12);
  Vorlan_Buffer* b81 = Buffer(group, USER_CUDA_CAR_ORG, "Cuda Car_Org", 24);
  Vorlan_Buffer* b82 = Buffer(group, USER_CUDA_CAR_TAG, "Cuda Car_TAG", 0);
  Vorlan_Buffer* b83 = Buffer(group, USER_CUDA_CAR_GLI, "Cuda Car_GLI", 0);
  const auto drop = [&] {
    for (Vorlan_Buffer* b : {b82, b83})
      if (b != nullptr) b->Data_Delete();
    for (int i = 0; i < 4; ++i)
      if (!kept[i]) (void)group->User_Delete(ids[i]);
    return 0;
  };
  if (b80 == nullptr || b81 == nullptr || b82 == nullptr || b83 == nullptr || b80->Data_Get() == nullptr ||
      b81->Data_Get() == nullptr || b80->Size_Get() < 12 || b81->Size_Get() < 24) {
    (void)drop();
    return Memory_Error(__LINE__);
  }
  auto* res = static_cast<std::uint16_t*>(b80->Data_Get());
  std::uint16_t dims[3];
  for (int a = 0; a < 3; ++a) dims[a] = static_cast<std::uint16_t>(T.res[a]);
  // The two volumes agree, so the label and grey-level sizes are the same.
  if (std::memcmp(res, dims, 6) != 0) b82->Data_Delete();
  if (std::memcmp(res + 3, dims, 6) != 0) b83->Data_Delete();
  // Voxels that could not be read whole, or not as saved, are dropped: the
  // host copies are what the load restores the group from later.
  if (!Room(b82, n)) {
    (void)drop();
    return Memory_Error(__LINE__);
  }
  if (!Read_Voxels(tag_name, T, b82->Data_Get(), n)) return drop();
  // A set saved by an earlier build may hold the brush's marks of the
  // moment it was saved: they would show as a selection.
  auto* labels = static_cast<std::uint8_t*>(b82->Data_Get());
  if (Saved_Set_Has_Transient_Marks(labels, n)) Saved_Set_Labels_Only(labels, labels, n);
  if (!Room(b83, n * 4)) {
    (void)drop();
    return Memory_Error(__LINE__);
  }
  Cuda_Loc_Sav_Free();
  if (!Read_Voxels(gli_name, G, b83->Data_Get(), n * 4)) return drop();
  std::memcpy(res, dims, 6);
  std::memcpy(res + 3, dims, 6);
  auto* org = static_cast<float*>(b81->Data_Get());
  std::memcpy(org, T.org, 12);
  std::memcpy(org + 3, T.inc, 12);

  const auto* flag = cuda_vars::flag.Get();
  Vorlan_2D* parent = group->Parent_Get_Pt();
  if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_SHARE_TAG) && parent != nullptr &&
      parent->Child_At(0) == group) {
    Vorlan_Buffer* p80 = Buffer(parent, USER_CUDA_CAR_RES, "Cuda Car_Res", 12);
    Vorlan_Buffer* p81 = Buffer(parent, USER_CUDA_CAR_ORG, "Cuda Car_Org", 24);
    Vorlan_Buffer* p82 = Buffer(parent, USER_CUDA_CAR_TAG, "Cuda Car_TAG", 0);
    if (p80 == nullptr || p81 == nullptr || p82 == nullptr || p80->Data_Get() == nullptr ||
        p81->Data_Get() == nullptr)
      return Memory_Error(__LINE__);
    std::memcpy(p80->Data_Get(), res, 6);
    std::memcpy(p81->Data_Get(), org, 24);
    if (p82->Data_Get() != nullptr && p82->Size_Get() != n) p82->Data_Delete();
    if (p82->Data_Get() == nullptr && p82->Data_New(static_cast<std::uint32_t>(n)) == nullptr)
      return Memory_Error(__LINE__);
    std::memcpy(p82->Data_Get(), b82->Data_Get(), n);
  }
  (void)Cuda_Loc_2_Car(0x30);
  return 1;
}
