// The group 7FE0 parser of the header read: where the bytes of every frame
// lie, for plain and for encapsulated pixel data, and the frame table's copy
// and release for the core.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_pixel.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

// Bytes of one frame. Counted in bits so that packed (1-bit) frames are not
// taken as 0 bytes: such a frame rounds up to whole bytes.
int64_t Frame_Size(const Kest_Image* r) {
  const int64_t samples = NEMA_Plain_422(r) ? 2 : r->g2.pix_samples;
  const int64_t bits = int64_t{r->res_x} * r->res_y * samples * r->g2.pix_store;
  int64_t s = (bits + 7) / 8;
  if (r->ima_offset > 0) s += r->ima_offset;
  return s;
}

bool Starts_With(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Storage_NEMA* Storage_Of(Kest_Image* r) {
  if (r->g2.storage == nullptr) {
    r->g2.storage = std::calloc(1, sizeof(Storage_NEMA));
    if (r->g2.storage == nullptr) MEMORY_ERROR_CALLOC("ima->g2.storage", 1, sizeof(Storage_NEMA));
  }
  return static_cast<Storage_NEMA*>(r->g2.storage);
}

// Grows (or shrinks) the three arrays to `n` entries, new entries zeroed.
bool Reserve(Storage_NEMA* s, uint32_t n) {
  if (n == 0) n = 1;
  if (n == s->capacity) return true;
  int32_t** arrays[3] = {&s->file_offset, &s->image_offset, &s->image_size};
  const char* names[3] = {"storage->file_offset", "storage->image_offset", "storage->image_size"};
  for (int a = 0; a < 3; ++a) {
    auto* grown = static_cast<int32_t*>(std::realloc(*arrays[a], n * sizeof(int32_t)));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC(names[a], n, sizeof(int32_t));
      return false;
    }
    if (n > s->capacity) std::memset(grown + s->capacity, 0, (n - s->capacity) * sizeof(int32_t));
    *arrays[a] = grown;
  }
  s->capacity = n;
  if (s->count > n) s->count = n;
  return true;
}

void Set(Storage_NEMA* s, uint32_t j, int64_t file, int64_t image, int64_t size) {
  s->file_offset[j] = static_cast<int32_t>(file);
  s->image_offset[j] = static_cast<int32_t>(image);
  s->image_size[j] = static_cast<int32_t>(size);
}

uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 1, 65535)); }

// The first entry of encapsulated data that is a basic offset table
// (4 bytes a frame) is dropped; the list keeps its records when they match.
// *found gets the frames the table counts.
void Skip_Offset_Table(Message_Owner window, Kest_Image** list, int records, uint32_t* found) {
  Kest_Image* t = list[0];
  auto* s = static_cast<Storage_NEMA*>(t->g2.storage);
  if (s == nullptr || s->count == 0) return;
  const int32_t table = s->image_size[0] / 4;
  if (table < 1 || static_cast<uint32_t>(table) > s->count) return;
  Error_Fct(window, Level_Trace_2, "--> Skip index block (b)");
  const uint32_t old = s->count;
  s->count = old > 1 ? old - 1 : 1;
  // The table has one entry per frame; fragments are not frames (one frame
  // may be cut into several), so the table, not the fragment count, says
  // how many frames there are. A table longer than the fragments, or one
  // that disagrees with the frames the header declares, is damaged (tables
  // with an entry past the data are met): the declared count, when the
  // fragments can hold it, or the fragment count bounds it.
  const uint32_t fragments = s->count;
  const uint32_t declared = uint32_t{t->res_z} * t->res_t;
  uint32_t frames = std::min<uint32_t>(static_cast<uint32_t>(table), fragments);
  if (declared > 1 && declared <= fragments && frames != declared) frames = declared;
  *found = frames;
  if (records > 1 && static_cast<uint32_t>(records) == s->count && Starts_With(t->g4.manufacturer, "Philips")) {
    for (int k = 1; k < records; ++k) {
      Kest_Image_Header_Free(window, list[k]);
      list[k] = nullptr;
    }
  }
  if (old < 2) return;
  const int32_t base = s->image_offset[1];
  for (uint32_t j = 0; j + 1 < old; ++j)
    Set(s, j, s->file_offset[j + 1], int64_t{s->image_offset[j + 1]} - base, s->image_size[j + 1]);
}

void Settle_Frame_Counts(Message_Owner window, Kest_Image* t, uint32_t found) {
  Error_Fct(window, Level_Trace, "--> %d images", static_cast<int>(found));
  if (t->res_z < 2 || t->res_t < 2) {
    if (t->res_t < 2) t->res_z = Clamp16(std::max<int64_t>(t->res_z, found));
    else t->res_t = Clamp16(std::max<int64_t>(t->res_t, found));
  } else {
    t->res_t = Clamp16(std::max<int64_t>(t->res_t, found / t->res_z));
  }
}

// Plain data of several records (a per-frame list): one run of frames each.
bool Per_Frame_Records(Kest_Image** list, int records, const DICOM_List* e, uint32_t n) {
  const uint8_t code = list[0]->g2.compression;
  int64_t running = 0;
  for (int k = 0; k < records; ++k) {
    Kest_Image* r = list[k];
    if (r->g2.compression != 0xFF) r->g2.compression = code;
    Storage_NEMA* s = Storage_Of(r);
    if (s == nullptr || !Reserve(s, n)) return false;
    const int64_t size = Frame_Size(r);
    for (uint32_t j = 0; j < n; ++j) {
      Set(s, j, e->value_pos, running, size);
      running += size;
    }
    s->count = n > 0 ? n : 1;
  }
  return true;
}

// A per-frame list longer than the frames the plain data holds (items
// written for frames that were never stored): the records past the last
// whole frame are dropped with a warning, so that no record reads bytes
// past the data or the next record's. Answers the records kept.
int Records_Held(Message_Owner window, Kest_Image** list, int records, int64_t length, int64_t record_size) {
  if (record_size <= 0) return records;
  const int64_t held = length / record_size;
  if (held < 1 || held >= records) return records;
  Error_Fct(window, Flag_Error_Warning,
            "    " NEMA_WARNING " " STYLE_BLUE "%d" STYLE_BLACK " per-frame items for " STYLE_BLUE "%d" STYLE_BLACK " frames of pixel data: the items past the data are ignored",
            records, static_cast<int>(held));
  for (int k = static_cast<int>(held); k < records; ++k) {
    Kest_Image_Header_Free(window, list[k]);
    list[k] = nullptr;
  }
  return static_cast<int>(held);
}

// Plain data of one record: frames S bytes apart while a whole one remains.
bool One_Record(Message_Owner window, Kest_Image* t, const DICOM_List* e, int64_t length,
                int64_t size,
                uint32_t* found) {
  Error_Fct(window, Level_Trace_2, "--> actual size:%d image size:%d", static_cast<int>(length), static_cast<int>(size));
  uint32_t n = uint32_t{t->res_z} * t->res_t;
  Error_Fct(window, Level_Trace_2, "--> nb_frame:%d", static_cast<int>(n));
  if (n == 1 && size > 0 && size < length) {
    t->res_z = Clamp16(length / size);
    n = uint32_t{t->res_z} * t->res_t;
    Error_Fct(window, Level_Trace_2, "--> nb_frame:%d", static_cast<int>(n));
  }
  Storage_NEMA* s = Storage_Of(t);
  if (s == nullptr || !Reserve(s, n)) return false;
  s->count = n;
  if ((t->g2.compression & 0x7F) == 0 && size > 0 && length >= 2 * size) {
    const int64_t whole = length / size;
    if (whole > static_cast<int64_t>(s->capacity) && !Reserve(s, static_cast<uint32_t>(whole))) return false;
    uint32_t j = 0;
    for (; j < whole; ++j) {
      Set(s, j, e->value_pos + j * size, j * size, size);
      Error_Fct(window, Level_Trace_2, "--> pos[%d]:%d", static_cast<int>(j), s->file_offset[j]);
      Error_Fct(window, Level_Trace_2, "--> remaining:%d", static_cast<int>(length - (j + 1) * size));
    }
    s->count = std::min<uint32_t>(n, j);
    *found = j;
  } else {
    Set(s, 0, e->value_pos, 0, length);
    s->count = 1;
    *found = 1;
  }
  return true;
}

// Encapsulated data: one entry per fragment, or one fragment per record.
bool Fragments(Message_Owner window, Kest_Image** list, int records, const DICOM_List* e,
               uint32_t n,
               int* abort) {
  Kest_Image* t = list[0];
  Error_Fct(window, Level_Trace_4, "Variable size element");
  Storage_NEMA* st = Storage_Of(t);
  if (st == nullptr || !Reserve(st, n)) return false;
  st->count = 0;
  const auto items = static_cast<int64_t>(e->nb_items);
  int64_t earlier = 0;
  uint32_t entry = 0;
  for (int64_t i = 0; i < items && e->items != nullptr; ++i) {
    const DICOM_List* it = e->items[i];
    if (it == nullptr) break;
    Error_Fct(window, Level_Trace_4, "Item[%d]", static_cast<int>(i));
    Error_Fct(window, Level_Trace_4, "= (%04x,%04x) size=%d", it->group, it->element, it->length);
    if (it->group != 0xFFFE) {
      Error_Fct(window, Flag_Error_Error,
                "    " NEMA_ERROR " Expecting group 0xFFFE in image data but got: 0x%04x in NEMA_Parse_7FE0",
                it->group);
      *abort = 1;
      return false;
    }
    if (it->element != 0xE000) {
      Error_Fct(window, Flag_Error_Error,
                "    " NEMA_ERROR " Expecting element 0xE000 in image data but got: 0x%04x in NEMA_Parse_7FE0()",
                it->element);
      *abort = 1;
      return false;
    }
    if (it->length <= 0) continue;
    if (records + 1 == items || records == items) {
      const int64_t k = records + 1 == items ? i - 1 : i;
      if (k >= 0 && k < records) {
        Storage_NEMA* s = Storage_Of(list[k]);
        if (s == nullptr || !Reserve(s, std::max<uint32_t>(s->capacity, 1))) return false;
        Set(s, 0, it->value_pos, 0, it->length);
        s->count = 1;
      }
    } else {
      if (entry >= st->capacity && !Reserve(st, st->capacity * 2 + 1)) return false;
      Set(st, entry, it->value_pos, earlier, it->length);
      earlier += it->length;
      st->count = ++entry;
    }
    Error_Fct(window, Stool_Level_Here(), STYLE_BLACK "(7FE0,0010)" STYLE_BLUE " size: -1 -> (%04x, %04x) size: %d", it->group,
              it->element, it->length);
  }
  if (st->count == 0) st->count = 1;  // an empty entry: nothing to gather
  return true;
}

}  // namespace

bool NEMA_Plain_422(const Kest_Image* r) {
  const char* p = r->g2.pix_photometric;
  const bool plain = (r->g2.compression & 0x7F) == 0 || r->g2.compression == 0xFF;
  return plain && r->g2.pix_samples == 3 && p != nullptr &&
         (std::strcmp(p, "YBR_FULL_422") == 0 || std::strcmp(p, "YBR_PARTIAL_422") == 0);
}

Kest_Image** NEMA_Parse_7FE0(Message_Owner window, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  (void)root;
  Error_Fct(window, Level_Trace_4, "in NEMA_Parse_7FE0()");
  if (list == nullptr || list[0] == nullptr || e == nullptr) return list;
  Kest_Image* t = list[0];
  if (e->element == 0x0000) {
    if (t->g2.storage != nullptr) NEMA_Free_Header(window, t);
    return list;
  }
  if (e->element != 0x0010) return list;
  const int64_t length = e->length;
  if (t->format == Image_Format_Id::Elscint_Rice && length == 0) return list;
  if (t->format == Image_Format_Id::Philips_Pmsct) {
    if (length == 0) return list;
    t->format = Image_Format_Id::Dicom;
  }
  if (t->res_x == 0 || t->res_y == 0 || t->res_z == 0 || t->res_t == 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Invalid image resolution (x:" STYLE_BLUE "%d" STYLE_BLACK ",y:" STYLE_BLUE "%d" STYLE_BLACK ",z:" STYLE_BLUE "%d" STYLE_BLACK ",t:" STYLE_BLUE "%d" STYLE_BLACK ")",
              t->res_x, t->res_y, t->res_z, t->res_t);
    return list;
  }
  int records = 0;
  while (list[records] != nullptr) ++records;
  uint32_t n = uint32_t{t->res_z} * t->res_t;
  for (int k = 0; k < records; ++k) {
    if (list[k]->pixel_offset != 0) continue;
    list[k]->pixel_offset = e->pos;
    list[k]->g2.compression |= 0x80;
  }
  if (t->g2.pix_samples == 0) t->g2.pix_samples = 1;
  if (t->g2.pix_store < t->g2.pix_size) {
    if (length < 1) {
      t->g2.pix_store = static_cast<uint16_t>(((t->g2.pix_size - 1) / 8 + 1) * 8);
    } else {
      // Bytes a value, times 8, truncated only at the end: data packed at
      // 1.5 bytes a value (12 bits stored under 8 allocated) is 12 bits
      // allocated, not 8.
      const double per = double(t->g2.pix_samples) * t->res_y * t->res_x * n;
      t->g2.pix_store = static_cast<uint16_t>(std::clamp(double(length) / per * 8, 0.0, 65535.0));
    }
  }
  int64_t size = Frame_Size(t);
  if (t->g2.pix_samples == 2 && size == 2 * length) {
    if (t->format == Image_Format_Id::Nema_1 && Starts_With(t->g4.manufacturer, "Philips"))
      t->g2.pix_samples = 1;
    size /= 2;
  }
  Error_Fct(window, Stool_Level_Here(), STYLE_BLACK "(7FE0,0010)" STYLE_BLUE " offset: %d  size: %dx%d x %d x %d/8",
            static_cast<int>(t->pixel_offset), t->res_x, t->res_y, t->g2.pix_samples, t->g2.pix_store);

  uint32_t found = 1;
  const std::size_t images_before = Kest_Per_Image(*t);
  if (length >= 0 && records > 1) {
    records = Records_Held(window, list, records, length, size * n);
    return Per_Frame_Records(list, records, e, n) ? list : nullptr;
  }
  if (length >= 0) {
    if (!One_Record(window, t, e, length, size, &found)) return nullptr;
    // A plain value never holds an offset table: its first frame is pixels.
  } else {
    int abort = 0;
    if (!Fragments(window, list, records, e, n, &abort)) return nullptr;
    found = 1;
    Skip_Offset_Table(window, list, records, &found);
  }
  Settle_Frame_Counts(window, t, found);
  // More frames than the header said: the per-image arrays grow with them.
  if (!nema_group::Fit_Per_Image(t, images_before, "NEMA_Parse_7FE0")) return nullptr;
  return list;
}

void* NEMA_Copy_Compression(Message_Owner window, const Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NEMA_Copy_Compression()");
  const auto* src = static_cast<const Storage_NEMA*>(r->g2.storage);
  if (src == nullptr) return nullptr;
  auto* s = static_cast<Storage_NEMA*>(std::calloc(1, sizeof(Storage_NEMA)));
  if (s == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, "local_NEMA", "data", 1, 32);
    return nullptr;
  }
  const uint32_t n = std::max<uint32_t>({uint32_t{r->res_z} * r->res_t, src->capacity, 1});
  if (!Reserve(s, n)) {
    std::free(s->file_offset), std::free(s->image_offset), std::free(s->image_size), std::free(s);
    return nullptr;
  }
  const uint32_t held = std::min(n, src->capacity);
  std::memcpy(s->file_offset, src->file_offset, held * sizeof(int32_t));
  std::memcpy(s->image_offset, src->image_offset, held * sizeof(int32_t));
  std::memcpy(s->image_size, src->image_size, held * sizeof(int32_t));
  s->count = std::min(src->count, held);
  return s;
}

void NEMA_Free_Header(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NEMA_Free_Header()");
  auto* s = static_cast<Storage_NEMA*>(r->g2.storage);
  if (s == nullptr) return;
  std::free(s->file_offset);
  std::free(s->image_offset);
  std::free(s->image_size);
  std::free(s);
  r->g2.storage = nullptr;
}
