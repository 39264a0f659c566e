// Attribute values converted for the parsers, kept in a per-thread ring.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/thread_object.h"

namespace {

constexpr int Ring_Size = 64;
// A slot's block is used again for a later answer up to this size; a
// larger one goes back to the allocator rather than stay with the thread.
constexpr std::size_t Reuse_Max = 4096;

enum class Held { Plain, Names };

struct Slot {
  void* block = nullptr;
  std::size_t room = 0;  // bytes of `block`
  Held kind = Held::Plain;
  uint32_t count = 0;
};

// Releases what the slot's answer holds; the block itself stays.
void Empty(Slot& s) {
  if (s.block && s.kind == Held::Names) {
    auto* names = static_cast<Kestrovane_Name*>(s.block);
    for (uint32_t i = 0; i < s.count; ++i) Name_Free(&names[i]);
  }
  s.kind = Held::Plain;
  s.count = 0;
}

void Release(Slot& s) {
  Empty(s);
  std::free(s.block);
  s = Slot{};
}

// Every answer is a zeroed block of the next slot, whose previous answer
// (Ring_Size answers ago) ends there: most answers are small, so the slot's
// block serves again and an answer costs no allocation.
struct Ring {
  Slot slot[Ring_Size];
  int next = 0;
  ~Ring() {
    for (Slot& s : slot) Release(s);
  }
  // A zeroed block of `n` items of `size` bytes in the next slot; NULL
  // after a memory report. The slot's previous answer is gone from here on.
  void* take(std::size_t n, std::size_t size, const char* var) {
    Slot& s = slot[next];
    Empty(s);
    const std::size_t bytes = n * size;
    if (s.block && bytes <= s.room && s.room <= Reuse_Max) {
      std::memset(s.block, 0, bytes);
      return s.block;
    }
    std::free(s.block);
    s.block = std::calloc(n, size);
    s.room = s.block ? bytes : 0;
    if (s.block == nullptr) MEMORY_ERROR_CALLOC(var, n, size);
    return s.block;
  }
  // The block taken last becomes the answer of the slot.
  void keep(Held kind, uint32_t count) {
    slot[next].kind = kind;
    slot[next].count = count;
    next = (next + 1) % Ring_Size;
  }
};

// The thread's ring: every answer uses it.
// Not a cache: each answer valid for this thread's next calls, as the ring
// says.
Ring& Mine() { return Thread_Object<Ring>(); }

template <typename T>
T* Block(Ring& ring, std::size_t n, const char* var) {
  return static_cast<T*>(ring.take(n ? n : 1, sizeof(T), var));
}

bool Usable(const DICOM_List* e) {
  if (e == nullptr) return false;
  if (e->flag & DICOM_Flag_Not_Loaded) {
    Error_Fct(nullptr, Flag_Error_Warning, dicom_texts::Value_Of_Bytes_Was_Not_Loaded, e->group, e->element, e->length);
    return false;
  }
  return e->data != nullptr && e->length > 0;
}

uint16_t Vr_Of(const DICOM_List* e, uint16_t vr) { return vr ? vr : DICOM_VR_Effective(e); }

// A short list held in place, spilling to the heap only past N entries:
// nearly every value has a few parts.
template <typename T, std::size_t N>
class Small_List {
 public:
  Small_List() = default;
  Small_List(const Small_List&) = delete;
  Small_List& operator=(const Small_List&) = delete;
  void push_back(const T& v) {
    if (more_.empty() && n_ < N) {
      in_place_[n_++] = v;
      return;
    }
    if (more_.empty()) more_.assign(in_place_, in_place_ + n_);
    more_.push_back(v);
    ++n_;
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const T& operator[](std::size_t i) const { return more_.empty() ? in_place_[i] : more_[i]; }

 private:
  T in_place_[N];
  std::vector<T> more_;
  std::size_t n_ = 0;
};

// A part of a value: a view into the element's bytes, left unset where a
// list holds it unused (a string_view would be zeroed 16 times per value).
struct Piece {
  const char* at;
  std::size_t n;
  const char* data() const { return at; }
  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
};

using Parts = Small_List<Piece, 16>;
using Values = Small_List<double, 16>;

// The '\'-separated values of a text, blanks and NUL padding around each
// removed, as views into the element's bytes.
void Split(const DICOM_List* e, uint16_t vr, Parts& out) {
  const char* s = reinterpret_cast<const char*>(e->data);
  const std::size_t n = strnlen(s, static_cast<std::size_t>(e->length));
  const bool single = vr == DICOM_VR_LT || vr == DICOM_VR_ST || vr == DICOM_VR_UT || vr == DICOM_VR_UR;
  std::size_t start = 0;
  while (start <= n) {
    std::size_t stop = single ? n : start;
    if (!single) {
      const void* sep = std::memchr(s + start, '\\', n - start);
      stop = sep ? static_cast<std::size_t>(static_cast<const char*>(sep) - s) : n;
    }
    std::size_t a = start, b = stop;
    if (!single)
      while (a < b && s[a] == ' ') ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == 0)) --b;
    out.push_back(Piece{s + a, b - a});
    start = stop + 1;
  }
}

// strtod of a part, which is not followed by a NUL in the element's bytes.
// A plain decimal number (what DS and IS hold) is read by from_chars, which
// rounds the same way and is several times cheaper; what it does not take
// as strtod would (a leading blank or '+', a hexadecimal number, a number
// out of range) goes to strtod itself.
bool Text_Number(std::string_view t, double* v) {
  const char* const last = t.data() + t.size();
  double quick = 0;
  const auto [stop, error] = std::from_chars(t.data(), last, quick);
  if (error == std::errc() && (stop == last || (*stop != 'x' && *stop != 'X'))) {
    *v = quick;
    return true;
  }
  char room[64];
  std::string longer;
  const char* c = room;
  if (t.size() < sizeof room) {
    std::memcpy(room, t.data(), t.size());
    room[t.size()] = 0;
  } else {
    longer.assign(t);
    c = longer.c_str();
  }
  char* end = nullptr;
  *v = std::strtod(c, &end);
  return end != c;
}

int Binary_Size(uint16_t vr) {
  switch (vr) {
    case DICOM_VR_US: case DICOM_VR_SS: case DICOM_VR_OW: return 2;
    case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_FL: case DICOM_VR_AT: case DICOM_VR_OF:
    case DICOM_VR_OL: return 4;
    case DICOM_VR_FD: case DICOM_VR_OD: case DICOM_VR_SV: case DICOM_VR_UV: case DICOM_VR_OV: return 8;
    case DICOM_VR_OB: case DICOM_VR_UN: return 1;
    default: return 0;
  }
}

double Binary_At(uint16_t vr, int order, const uint8_t* p) {
  switch (vr) {
    case DICOM_VR_US: case DICOM_VR_OW: return Get_UShort(order, p);
    case DICOM_VR_SS: return Get_Short(order, p);
    case DICOM_VR_UL: case DICOM_VR_OL: return Get_UInt(order, p);
    case DICOM_VR_SL: return Get_Int(order, p);
    case DICOM_VR_AT: return static_cast<double>((static_cast<uint32_t>(Get_UShort(order, p)) << 16) |
                                                 Get_UShort(order, p + 2));
    case DICOM_VR_FL: case DICOM_VR_OF: return Get_Float(order, p);
    case DICOM_VR_FD: case DICOM_VR_OD: return Get_Double(order, p);
    case DICOM_VR_SV: case DICOM_VR_UV: case DICOM_VR_OV: {
      const uint64_t lo = Get_UInt(order, p + (order ? 4 : 0));
      const uint64_t hi = Get_UInt(order, p + (order ? 0 : 4));
      const uint64_t v = (hi << 32) | lo;
      return vr == DICOM_VR_SV ? static_cast<double>(static_cast<int64_t>(v)) : static_cast<double>(v);
    }
    default: return *p;
  }
}

// Every value as a double; false when the VR does not convert.
bool Numbers(const DICOM_List* e, uint16_t vr, Values& out) {
  if (Dicom_VR_Is_Text(vr)) {
    Parts parts;
    Split(e, vr, parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].empty()) continue;
      double v = 0;
      if (!Text_Number(std::string_view(parts[i].data(), parts[i].size()), &v)) return false;
      out.push_back(v);
    }
    return !out.empty();
  }
  const int size = Binary_Size(vr);
  if (size == 0) return false;
  const int order = e->mode & 1;
  for (int32_t i = 0; i + size <= e->length; i += size) out.push_back(Binary_At(vr, order, e->data + i));
  return !out.empty();
}

int32_t To_Int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float To_Float(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > 3.4e38) return 3.4e38f;
  if (v < -3.4e38) return -3.4e38f;
  return static_cast<float>(v);
}

}  // namespace

char** NEMA_Value_Str(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  vr = Vr_Of(e, vr);
  if (!Dicom_VR_Is_Text(vr) && vr != DICOM_VR_UN && vr != 0) return nullptr;
  Parts parts;
  Split(e, Dicom_VR_Is_Text(vr) ? vr : static_cast<uint16_t>(DICOM_VR_LO), parts);
  std::size_t bytes = (parts.size() + 1) * sizeof(char*);
  for (std::size_t i = 0; i < parts.size(); ++i) bytes += parts[i].size() + 1;
  // One block: the pointer array, then the texts.
  Ring& ring = Mine();
  char* block = Block<char>(ring, bytes, "value texts");
  if (block == nullptr) return nullptr;
  auto** table = reinterpret_cast<char**>(block);
  char* text = block + (parts.size() + 1) * sizeof(char*);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::memcpy(text, parts[i].data(), parts[i].size());
    text[parts[i].size()] = 0;
    table[i] = text;
    text += parts[i].size() + 1;
  }
  table[parts.size()] = nullptr;
  if (count) *count = static_cast<uint32_t>(parts.size());
  ring.keep(Held::Plain, 0);
  return table;
}

int32_t* NEMA_Value_Int(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  Values v;
  if (!Numbers(e, Vr_Of(e, vr), v)) return nullptr;
  Ring& ring = Mine();
  auto* out = Block<int32_t>(ring, v.size(), "value integers");
  if (out == nullptr) return nullptr;
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = To_Int(v[i]);
  if (count) *count = static_cast<uint32_t>(v.size());
  ring.keep(Held::Plain, 0);
  return out;
}

float* NEMA_Value_Float(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  Values v;
  if (!Numbers(e, Vr_Of(e, vr), v)) return nullptr;
  Ring& ring = Mine();
  auto* out = Block<float>(ring, v.size(), "value floats");
  if (out == nullptr) return nullptr;
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = To_Float(v[i]);
  if (count) *count = static_cast<uint32_t>(v.size());
  ring.keep(Held::Plain, 0);
  return out;
}

uint8_t* NEMA_Value_Hex(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  (void)vr;
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  if (count) *count = static_cast<uint32_t>(e->length);
  return e->data;
}

// In the date, time and name answers below, a value none of whose parts
// reads leaves its block in the slot, unanswered (the ring does not move).

Kestrovane_Date* NEMA_Value_Date(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  vr = Vr_Of(e, vr);
  if (vr != DICOM_VR_DA && vr != DICOM_VR_DT) return nullptr;
  Parts parts;
  Split(e, vr, parts);
  Ring& ring = Mine();
  auto* out = Block<Kestrovane_Date>(ring, parts.size(), "value dates");
  if (out == nullptr) return nullptr;
  uint32_t set = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int ok = vr == DICOM_VR_DT
                       ? Make_Kest_DateTime_DICOM(&out[i], nullptr, parts[i].data(), parts[i].size())
                       : Make_Kest_Date_DICOM(&out[i], parts[i].data(), parts[i].size());
    if (ok) ++set;
  }
  if (set == 0) return nullptr;
  if (count) *count = static_cast<uint32_t>(parts.size());
  ring.keep(Held::Plain, 0);
  return out;
}

Kestrovane_Time* NEMA_Value_Time(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  vr = Vr_Of(e, vr);
  if (vr != DICOM_VR_TM && vr != DICOM_VR_DT) return nullptr;
  Parts parts;
  Split(e, vr, parts);
  Ring& ring = Mine();
  auto* out = Block<Kestrovane_Time>(ring, parts.size(), "value times");
  if (out == nullptr) return nullptr;
  uint32_t set = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    int ok = 0;
    if (vr == DICOM_VR_DT) {
      Kestrovane_Date unused{};
      (void)Make_Kest_DateTime_DICOM(&unused, &out[i], parts[i].data(), parts[i].size());
      ok = out[i].set;
    } else {
      ok = Make_Kest_Time_DICOM(&out[i], parts[i].data(), parts[i].size());
    }
    if (ok) ++set;
  }
  if (set == 0) return nullptr;
  if (count) *count = static_cast<uint32_t>(parts.size());
  ring.keep(Held::Plain, 0);
  return out;
}

Kestrovane_Name* NEMA_Value_Name(const DICOM_List* e, uint16_t vr, uint32_t* count) {
  if (count) *count = 0;
  if (!Usable(e)) return nullptr;
  vr = Vr_Of(e, vr);
  if (vr != DICOM_VR_PN) return nullptr;
  Parts parts;
  Split(e, vr, parts);
  Ring& ring = Mine();
  auto* out = Block<Kestrovane_Name>(ring, parts.size(), "value names");
  if (out == nullptr) return nullptr;
  uint32_t set = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (Make_Kest_Name_From_Str_Len(&out[i], parts[i].data(), parts[i].size(), Name_Mode_DICOM)) ++set;
  if (set == 0) {
    for (std::size_t i = 0; i < parts.size(); ++i) Name_Free(&out[i]);
    return nullptr;
  }
  if (count) *count = static_cast<uint32_t>(parts.size());
  ring.keep(Held::Names, static_cast<uint32_t>(parts.size()));
  return out;
}

void NEMA_Value_Cleanup() {
  Ring& r = Mine();
  for (Slot& s : r.slot) Release(s);
  r.next = 0;
}
