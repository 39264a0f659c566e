// Toshiba ultrasound 3D/4D data: the inner data set of (0029,xx90), its
// parameter records (the model of every volume), the frame table that places
// each frame of each volume, and the sweep angles that say which way each
// volume was swept.
#include "imgconv/dicom/nema_private_pmtf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_coherence.h"
#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_pmtf.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_moves.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"
#include "support/utilcore/util_hooks.h"

namespace {

using namespace nema_group;

constexpr char Source[] = "NEMA_Private_Toshiba_PMTF";

constexpr char Msg_Dashes[] = "-------------------------------------------------------------------------------";
// Frame_Line fills each of these start and stop lines with the group and the element, so a new one
// must take exactly those two numbers in that order.
constexpr char Msg_Start[] = "-----                    Toshiba (%04x,%04x)  Start                      ----- ";
constexpr char Msg_Stop[] = "-----                    Toshiba (%04x,%04x)  Stop                       ----- ";
constexpr char Msg_Start_Time[] = "-----                    Toshiba (%04x,%04x)  Start  (time data)         ----- ";
constexpr char Msg_Start_Image[] = "-----                    Toshiba (%04x,%04x)  Start  (image data)        ----- ";
constexpr char Msg_Start_Angles[] = "-----                    Toshiba (%04x,%04x)  Start  (angles)            ----- ";
constexpr char Msg_No_Slices[] =
    "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK
    ") the volume has no slices: its frame table is not read";
constexpr char Msg_Skipped[] =
    "    " NEMA_WARNING " PMTF parameter %s: %s is 0, the value is skipped";
constexpr char Msg_Nested[] =
    "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK
    ") data set nested %d deep: not read";
// The byte number is the one a table or parameter walk hands back when it ends with
// Pmtf_Truncated.
constexpr char Msg_Cut[] =
    "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK
    ") record at byte %u runs past the value: the rest is not read";

// The message level for dumps at this point; 0 means that no dump is wanted, and the callers test
// for it before they format anything.
int Stool() { return Stool_Level_Here(); }

// A framed block at the dump level.
void Frame_Line(Message_Owner window, const char* format, const DICOM_List* e) {
  if (Stool() == 0) return;
  Error_Fct(window, Stool(), Msg_Dashes);
  Error_Fct(window, Stool(), format, e->group, e->element);
  Error_Fct(window, Stool(), Msg_Dashes);
}

// The raw blocks of the inner groups, for whoever traces a difficult file.
void Dump(Message_Owner window, const DICOM_List* e) {
  const Nema_Private_Value v = Nema_Private_Bytes(e);
  if (v.data == nullptr) return;
  // The name comes from the tag, so (4101,1003) goes to "4101_1003.dat": 13 characters and the
  // terminator, well within the buffer.
  char name[20];
  std::snprintf(name, sizeof name, "%04x_%04x.dat", e->group, e->element);
  (void)Nema_Private_Dump(window, name, v.data, v.size);
}

// --- parameter records ----------------------------------------------------------

// The value of a parameter as the dump shows it.
std::string Show(const Pmtf_Parameter& p) {
  // Large enough for the longest single line: 8 characters of id, the " = " and at most 200
  // characters of text.
  char buf[256];
  // The type is padded with blanks, which must go before the comparisons: "FL  " has to equal
  // "FL".
  std::string type(p.type);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  const uint8_t* v = p.value;
  const uint32_t n = p.length;
  // The length tests keep the getters inside the value. A number that is too short, such as an FL
  // of 2 bytes, falls through to the last branch, which prints only its type and size. Parameter
  // values are read with byte order 0, unlike the tables of group 4101, which take theirs from the
  // element.
  if (type == "FL" && n >= 4) {
    std::snprintf(buf, sizeof buf, "%8.8s = %.3f", p.id, Get_Float(0, v));
  } else if (type == "FD" && n >= 8) {
    std::snprintf(buf, sizeof buf, "%8.8s = %.3f", p.id, Get_Double(0, v));
  } else if ((type == "SL" || type == "UL") && n >= 4) {
    std::snprintf(buf, sizeof buf, "%8.8s = %d", p.id, Get_Int(0, v));
  } else if (type == "ST") {
    char text[201];
    uint32_t k = 0;
    // The text is stored in 16-bit units, of which the first byte is kept. The loop ends at a
    // zero, after 200 characters, or when no whole unit is left: 6 bytes give the characters at 0,
    // 2 and 4.
    for (; k < 200 && 2 * k + 1 < n && v[2 * k] != 0; ++k) text[k] = static_cast<char>(v[2 * k]);
    text[k] = '\0';
    std::snprintf(buf, sizeof buf, "%8.8s = %s", p.id, text);
  } else if (type == "LT" && n >= 4) {
    std::snprintf(buf, sizeof buf, "%8.8s = 0x%08x", p.id, Get_UInt(0, v));
  } else if (type == "OBFL" || type == "OBSL" || type == "OBUL") {
    const uint32_t count = n / 4;
    std::snprintf(buf, sizeof buf, "%8.8s[%u] = ", p.id, count);
    // The heading must be copied out of buf first, because the lambda below formats each value
    // into the same buffer.
    std::string out = buf;
    const auto one = [&](uint32_t k) {
      if (type == "OBFL") std::snprintf(buf, sizeof buf, " %10.3f", Get_Float(0, v + 4 * k));
      else std::snprintf(buf, sizeof buf, " %10d", Get_Int(0, v + 4 * k));
      return std::string(buf);
    };
    // Long arrays show their first and last ten values: of 25 values, 0 to 9 and 15 to 24 are
    // printed. With more than 20 values the two runs cannot overlap.
    if (n > 79 && count > 20) {
      std::string head, tail;
      for (uint32_t k = 0; k < 10; ++k) head += one(k);
      for (uint32_t k = count - 10; k < count; ++k) tail += one(k);
      return out + head + " ..." + tail;
    }
    for (uint32_t k = 0; k < count; ++k) out += one(k);
    return out;
  } else if (type == "OBUS") {
    // Records of eight 16-bit fields: year, month, weekday, day, hour, minute, second, ms.
    const uint32_t count = n / 16;
    std::snprintf(buf, sizeof buf, "%8.8s[%u] = ", p.id, count);
    std::string out = buf;
    for (uint32_t k = 0; k < count; ++k) {
      // Jumps over the middle of a long list. With 10 records, 0, 1 and 2 are printed, then the
      // dots, then 7, 8 and 9. Requiring more than 6 records makes the jump go forward, so the
      // loop cannot come back to 3.
      if (n > 79 && k == 3 && count > 6) {
        out += " ...";
        k = count - 3;
      }
      const uint8_t* r = v + 16 * k;
      // Byte offsets 0, 2, 6, 8 and 10 are year, month, day, hour and minute; the weekday at 4 and
      // the seconds from 12 on are left out.
      std::snprintf(buf, sizeof buf, " %4d-%02d-%02d  %02d:%02d", Get_UShort(0, r), Get_UShort(0, r + 2),
                    Get_UShort(0, r + 6), Get_UShort(0, r + 8), Get_UShort(0, r + 10));
      out += buf;
    }
    return out;
  } else {
    std::snprintf(buf, sizeof buf, "%8.8s (%4.4s, %u bytes)", p.id, p.type, n);
  }
  return buf;
}

// --- volume records ---------------------------------------------------------------

// Grows the list to `count` records, the new ones copies of the model.
bool Volume_Records(Message_Owner window, Kest_Image*** list, int count, const Kest_Image* model) {
  // The list has no stored length; its end is the null entry, which each loop over it relies on.
  int have = 0;
  while ((*list)[have] != nullptr) ++have;
  // The list only grows. The count includes record 0, and records already there are not
  // overwritten with the model.
  if (have >= count) return true;
  auto** grown = static_cast<Kest_Image**>(std::realloc(*list, (static_cast<std::size_t>(count) + 1) * sizeof(Kest_Image*)));
  if (grown == nullptr) {
    Error_Memory(Memory_Call::Realloc, __LINE__, Source, "ima_list", count + 1, sizeof(Kest_Image*));
    return false;
  }
  // Clears the new entries and the terminator before any record is made, so the list is properly
  // ended even if an allocation below fails halfway.
  for (int k = have; k <= count; ++k) grown[k] = nullptr;
  *list = grown;
  // The realloc may have moved the list, so the parse state must learn the new address as well as
  // the caller; the old pointer is no longer valid.
  NEMA_Parse_State_Get()->list = grown;
  for (int k = have; k < count; ++k) {
    Kest_Image* r = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
    if (r == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, Source, "ima_list[frame]", 1, sizeof(Kest_Image));
      return false;
    }
    // Entered in the list before the header is copied, so that a record whose copy fails can still
    // be reached through the list.
    grown[k] = r;
    if (Kest_Image_Header_Copy(window, r, model) != 1) return false;
  }
  return true;
}

// A frame or angle table of group 4101: its byte order, its size and the
// model's slice count, by which its frames are counted (0, after a warning,
// when the model has none: nothing is read then).
struct Table {
  int order;
  std::size_t size;
  uint16_t slices;
};
Table Table_Of(Message_Owner window, const DICOM_List* e, const Pmtf_State& state) {
  // The lowest bit of the element's mode gives the byte order. The model must exist by now; the
  // handler checks this before it calls a table reader.
  const Table t{e->mode & 1, Nema_Private_Bytes(e).size, state.model->res_z};
  if (t.slices == 0) Error_Fct(window, Flag_Error_Warning, Msg_No_Slices, e->group, e->element);
  return t;
}

// (4101,xx03): frame positions. Record 0 lists the frames (4 bytes each);
// record i >= 1 is frame i - 1, slice (i - 1) mod M of volume (i - 1) / M.
bool Image_Table(Message_Owner window, Kest_Image*** list, const DICOM_List* e, const Pmtf_State& state) {
  const Table t = Table_Of(window, e, state);
  // A table that cannot be used is no error: true lets the parse go on, and false is kept for a
  // failed allocation or header copy.
  if (t.slices == 0) return true;
  const int order = t.order;
  const uint16_t slices = t.slices;
  const std::size_t size = t.size;
  // Stays at -1 until record 0 has been seen, so a table without its frame list is given up after
  // the first pass.
  long volumes = -1;
  long frames = 0;
  // First pass: the number of volumes, never more than the frames present fill.
  (void)Pmtf_Table_Walk(e->data, size, order, [&](const Pmtf_Table_Record& r) {
    // Four bytes a frame: 480 bytes list 120 frames, which at 40 slices make 3 volumes. The
    // division drops an incomplete volume at the end.
    if (r.index == 0) volumes = static_cast<long>(r.size / 4 / slices);
    else ++frames;
    return true;
  });
  if (volumes <= 0) return true;
  // Rounds up, so a partly filled volume counts: 41 frame records at 40 slices fill (41 + 39) / 40
  // = 2 volumes. If record 0 announced 3, only 2 are made, and a large number in record 0 alone
  // cannot cause large allocations.
  const long filled = (frames + slices - 1) / slices;
  if (volumes > filled) volumes = filled;
  if (volumes <= 0 || volumes > 65535) return true;
  // One more than the volumes, because record 0 remains the file's own image and volume v goes
  // into record v.
  if (!Volume_Records(window, list, static_cast<int>(volumes) + 1, state.model)) return false;
  if (Util_Progress_Start != nullptr) Util_Progress_Start(static_cast<int>(6 * volumes));
  // Fetched only after the growth, which may have moved the list.
  Kest_Image** l = *list;
  for (int k = 1; l[k] != nullptr; ++k) {
    Kest_Image* r = l[k];
    r->g1.acquisition_num = k;
    // The second pass writes at frame % slices, so the table needs at least one entry for each
    // slice of the model; a record with more images than that gets an entry for each of them.
    const std::size_t entries = Kest_Per_Image(*r) > slices ? Kest_Per_Image(*r) : slices;
    std::free(r->ima_offset_vect);
    // Zeroed, so a frame that has no record in the table keeps position 0.
    r->ima_offset_vect = static_cast<int32_t*>(std::calloc(entries, sizeof(int32_t)));
    if (r->ima_offset_vect == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, Source, "ima->ima_offset_vect", static_cast<long long>(entries), 4);
      return false;
    }
  }
  int records = 0;
  while (l[records] != nullptr) ++records;
  uint32_t cut = 0;
  // The second pass places the frames. Truncation is reported from this pass alone, which keeps
  // the warning from appearing twice.
  const Pmtf_Walk_Result walked = Pmtf_Table_Walk(e->data, size, order, [&](const Pmtf_Table_Record& r) {
    if (r.index == 0) return true;
    const long frame = r.index - 1;
    // With 40 slices, record 81 is frame 80 and so slice 0 of record 3 in the list. The test below
    // drops frames beyond the last record.
    const long volume = frame / slices + 1;
    if (volume < records) {
      // The element's position counts from the start of the inner data set, so the base of that
      // set is added to get a position in the file. The 8 steps over the start of the table
      // record: base 1000, value at 200 and record at 48 give 1256.
      l[volume]->ima_offset_vect[frame % slices] =
          static_cast<int32_t>(state.inner_base + e->value_pos + r.position + 8);
    }
    return true;
  }, &cut);
  if (walked == Pmtf_Truncated) Error_Fct(window, Flag_Error_Warning, Msg_Cut, e->group, e->element, cut);
  return true;
}

// (4101,xx04): sweep angles. A volume swept from a higher to a lower angle
// runs backwards along z.
bool Angle_Table(Message_Owner window, Kest_Image** list, const DICOM_List* e, const Pmtf_State& state) {
  const Table t = Table_Of(window, e, state);
  if (t.slices == 0) return true;
  const int order = t.order;
  const uint16_t slices = t.slices;
  const std::size_t size = t.size;
  std::vector<float> start, stop;
  uint32_t cut = 0;
  const Pmtf_Walk_Result walked = Pmtf_Table_Walk(e->data, size, order, [&](const Pmtf_Table_Record& r) {
    if (r.index == 0) {
      // Without record 0 both vectors stay empty, and the bounds test below then drops each frame.
      const std::size_t volumes = r.size / 4 / slices;
      start.assign(volumes, 0.0f);
      stop.assign(volumes, 0.0f);
      return true;
    }
    Pmtf_Angles a{};
    // A frame without readable angles is passed over; returning true keeps the walk going to the
    // next one.
    if (!Pmtf_Frame_Angles(r, order, &a)) return true;
    Error_Fct(window, Level_Trace_1, "[%3d]  %d   %d %d   %d", r.index, a.first, a.angle, a.second, a.last);
    const std::size_t frame = static_cast<std::size_t>(r.index - 1);
    const std::size_t volume = frame / slices;
    if (volume >= start.size()) return true;
    // Only the two ends of a volume matter: its first frame gives the start angle and its last
    // frame the stop angle. With 40 slices these are frames 0 and 39, then 40 and 79.
    if (frame % slices == 0) start[volume] = static_cast<float>(a.angle);
    if (frame % slices == static_cast<std::size_t>(slices - 1)) stop[volume] = static_cast<float>(a.angle);
    return true;
  }, &cut);
  if (walked == Pmtf_Truncated) Error_Fct(window, Flag_Error_Warning, Msg_Cut, e->group, e->element, cut);
  // With one slice the same frame is both first and last, so there is no direction to find.
  if (slices < 2) return true;
  // Angles for volume k - 1 apply to record k. No records are made here, so the frame table must
  // have been read before; with only record 0 in the list the loop does nothing.
  for (std::size_t k = 1; list[k] != nullptr && k - 1 < start.size(); ++k) {
    // A sweep from 30 to -30 turns both the z origin and the z step negative; equal angles change
    // nothing.
    if (stop[k - 1] < start[k - 1]) {
      list[k]->g1.org.z = -list[k]->g1.org.z;
      list[k]->g1.dim.z = -list[k]->g1.dim.z;
    }
  }
  return true;
}

// (4101,xx01): time data: traced only.
void Time_Table(Message_Owner window, const DICOM_List* e, const Pmtf_State& state) {
  // Changes the model, not the records: volumes already copied from it keep the value they have.
  state.model->g1.flip = 4 | 0x40 | 0x500;
  const int order = e->mode & 1;
  const std::size_t size = e->length > 0 ? static_cast<std::size_t>(e->length) : 0;
  // The records are counted first, because the trace below must know which two are the last. The
  // comma expression counts and still returns true, which continues the walk.
  int count = 0;
  (void)Pmtf_Table_Walk(e->data, size, order, [&count](const Pmtf_Table_Record&) { return ++count, true; });
  (void)Pmtf_Table_Walk(e->data, size, order, [&](const Pmtf_Table_Record& r) {
    if (Stool() != 0) {
      // Prints the first two and the last two records, with one line of dots at index 2: of 10
      // records, 0, 1, 8 and 9 are shown. With 4 or fewer all are shown and there are no dots.
      if (r.index < 2 || r.index >= count - 2) {
        Error_Fct(window, Stool(), "(4101:0001) [%3d] %04x,%04x (size=%d)", r.index, r.group, r.element,
                  static_cast<int>(r.size));
      } else if (r.index == 2) {
        Error_Fct(window, Stool(), "(4101:0001) [...] ....,....  ....");
      }
    }
    if (r.index == 0) {
      // Each 4-byte entry is shown as two 16-bit numbers, in hex and again in decimal; a remainder
      // shorter than 4 bytes is left out.
      for (uint32_t k = 0; k + 4 <= r.size; k += 4) {
        Error_Fct(window, Level_Trace, "-> [%3d]  %04x, %04x = ( %3d, %6d )", static_cast<int>(k / 4),
                  Get_UShort(order, r.data + k), Get_UShort(order, r.data + k + 2), Get_UShort(order, r.data + k),
                  Get_UShort(order, r.data + k + 2));
      }
    } else if (r.size >= 16) {
      const uint8_t* d = r.data;
      Error_Fct(window, Level_Trace,
                "[%3d] %04x,%04x = %d (%02x %02x %02x %02x - %02x %02x %02x %02x  - %02x %02x %02x %02x  - %02x %02x %02x %02x",
                r.index, r.group, r.element, static_cast<int>(r.size), d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
    }
    return true;
  });
}

// The model record: a header copy of the file's record as one 8-bit grey
// ultrasound volume, its pixels found through the frame table.
Kest_Image* Make_Model(Message_Owner window, const Kest_Image* first) {
  Kest_Image* m = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  if (m == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source, "new_list[0]", 1, sizeof(Kest_Image));
    return nullptr;
  }
  if (Kest_Image_Header_Copy(window, m, first) != 1) {
    Kest_Image_Header_Free(window, m);
    return nullptr;
  }
  // Placeholder sizes until the parameter records are applied. The tables divide by res_z, so the
  // parameters have to come before them: with a slice count of 1, each frame would count as a
  // volume of its own.
  m->res_x = m->res_y = m->res_z = m->res_t = 1;
  m->g1.dim.z = 1.0f;
  m->g2.pix_samples = 1;
  m->g2.pix_config = 0;
  m->g2.pix_store = m->g2.pix_size = 8;
  m->g2.pix_signed = 0;
  m->g2.compression = 255;
  m->pixel_offset = 1;
  // Puts the volumes in a series of their own, next to that of the file's image.
  m->g1.series_num += 1;
  m->modality = Kest_Modality_US;
  // The header copy brought the photometric text of the file's image, which does not apply to
  // these voxels; it is freed and the pointer cleared so nothing uses it again.
  std::free(m->g2.pix_photometric);
  m->g2.pix_photometric = nullptr;
  m->g1.flip = 8 | 0x40 | 0x500 | 0x6000;
  m->flags |= 3;
  return m;
}

// (0029,xx90): the inner data set, parsed by the registered parsers.
Kest_Image** Inner_Data_Set(Message_Owner window, DICOM_List* e, Kest_Image** list, Pmtf_State& state) {
  // Made once, by the first such element, and kept in the shared state. This comes before the test
  // for an empty value, so the model exists even when there is no inner data.
  if (state.model == nullptr) {
    state.model = Make_Model(window, list[0]);
    if (state.model == nullptr) return nullptr;
  }
  if (e->data == nullptr || e->length <= 0) return list;
  // The inner set goes back through the registered parsers, which may meet another (0029,xx90);
  // the limit stops endless recursion.
  if (state.depth >= Pmtf_Depth_Max) {
    Error_Fct(window, Flag_Error_Warning, Msg_Nested, e->group, e->element, state.depth + 1);
    return list;
  }
  const std::size_t size = static_cast<std::size_t>(e->length);
  // The parse works on a copy that lives until this function returns, and so longer than the inner
  // attributes, which are deleted below.
  std::vector<uint8_t> work(e->data, e->data + size);
  const uint32_t outer_base = state.inner_base;
  // Where the inner bytes begin; Image_Table adds this to turn positions within the inner set into
  // positions in the file.
  state.inner_base = e->value_pos;
  DICOM_List* inner = NEMA_Parse_Buffer(window, list[0], work.data(), work.size());
  if (inner == nullptr) return list;
  DICOM_Root walk;
  DICOM_Attribute_Sequence_Reset(window, &walk);
  if (Stool() != 0) {
    for (int k = 0; k < 3; ++k) Error_Fct(window, Stool(), " ");
    Frame_Line(window, Msg_Start, e);
    DICOM_Attribute_Stool(&walk, inner, Stool());
    Frame_Line(window, Msg_Stop, e);
  }
  ++state.depth;
  // The parsers called here may grow and move the list, so from now on only the returned pointer
  // counts.
  Kest_Image** out = DICOM_Attribute_Parse(window, &walk, inner, list);
  --state.depth;
  state.inner_base = outer_base;
  // Done before the result is tested, so the inner attributes are released on failure as well.
  DICOM_Attribute_Delete(&walk, &inner, 0xFFFF, 0xFFFF);
  if (out == nullptr) return nullptr;
  Mark(e, DICOM_Flag_Taken);
  return out;
}

}  // namespace

// The state owns the model. Volume records hold header copies of it, not pointers to it, and so
// outlive it.
Pmtf_State::~Pmtf_State() { Kest_Image_Header_Free(nullptr, model); }

// Turns raw bytes into an attribute tree that the caller must delete. The result is null for empty
// input, when nothing could be read, and when the final completion pass reports a problem.
DICOM_List* NEMA_Parse_Buffer(Message_Owner window, const Kest_Image* record, const uint8_t* data,
                              std::size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(window, &root);
  DICOM_List* flat = nullptr;
  // The low four bits of the record's transfer value choose how the bytes are read; without a
  // record 0x08 is used.
  const int mode = record != nullptr ? (record->NEMA_transfert & 0x0F) : 0x08;
  (void)DICOM_Attribute_Read_Memory(window, &root, data, size, 0, mode, 0, &flat);
  Error_Fct(window, Level_Trace, "--> ****** end of stream ******");
  if (flat == nullptr) return nullptr;
  DICOM_List* tree = DICOM_Attribute_Format_Moved(&flat);
  // Formatting hands back a separate tree; whatever it leaves in the flat list is deleted before
  // the result is tested, so neither outcome leaks it.
  DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
  if (tree == nullptr) return nullptr;
  DICOM_Attribute_Sequence_Reset(window, &root);
  (void)DICOM_Attribute_Cleanup(&root, tree);
  DICOM_Attribute_Sequence_Reset(window, &root);
  // A count above 0 rejects the tree as a whole, so the caller never sees a partly completed one.
  if (DICOM_Attribute_Complement(&root, tree) > 0) {
    DICOM_Attribute_Delete(&root, &tree, 0xFFFF, 0xFFFF);
    return nullptr;
  }
  return tree;
}

// Applies each parameter to the model, in the order they are stored. The result is 1 on every
// path, also for missing or empty data, so it tells a caller nothing about success.
int PMTF_Parameters_Read(Message_Owner window, Kest_Image* model, const DICOM_List* e) {
  if (model == nullptr || e == nullptr || e->data == nullptr || e->length <= 0) return 1;
  Frame_Line(window, Msg_Start, e);
  // The image count must be taken before the parameters change the sizes, because Fit_Per_Image
  // needs the old count to adjust the per-image arrays to the new one.
  const std::size_t had = Kest_Per_Image(*model);
  uint32_t cut = 0;
  const Pmtf_Walk_Result walked = Pmtf_Parameter_Walk(e->data, static_cast<std::size_t>(e->length),
                                                      [&](const Pmtf_Parameter& p) {
    if (Stool() != 0) Error_Fct(window, Stool(), "%s", Show(p).c_str());
    const char* reason = nullptr;
    // A skipped parameter costs only a warning, which names the field that was 0; the ones after
    // it are still applied.
    if (Pmtf_Parameter_Apply(model, p, &reason) == Pmtf_Apply::Skipped) {
      Error_Fct(window, Flag_Error_Warning, Msg_Skipped, p.id, reason);
    }
  }, &cut);
  if (walked == Pmtf_Truncated) Error_Fct(window, Flag_Error_Warning, Msg_Cut, e->group, e->element, cut);
  if (!Fit_Per_Image(model, had, Source)) return 1;
  Frame_Line(window, Msg_Stop, e);
  return 1;
}

// Entry point for both the outer and the inner elements. The shared state links the calls:
// (0029,xx90) makes the model and starts the inner parse, group 2101 fills the model, (4101,xx03)
// creates and places the volumes, and (4101,xx04) orients them. A null return means that the read
// has failed.
NEMA_PRIVATE_HANDLER(Private_Parse_PMTF) {
  DICOM_List* const e = element;
  if (list[0] == nullptr) return list;
  Pmtf_State* held = context.Get<Pmtf_State>();
  if (held == nullptr) {
    Error_Memory(Memory_Call::New, __LINE__, Source, nullptr, 0, 0);
    return nullptr;
  }
  Pmtf_State& state = *held;
  const int low = e->element & 0xFF;
  switch (e->group) {
    case 0x0029:
      if (low == 0x89) {
        // The text itself is not used; the element is marked as taken when it has one.
        if (First_Str(e, 0) != nullptr) Mark(e, DICOM_Flag_Taken);
        return list;
      }
      return low == 0x90 ? Inner_Data_Set(window, e, list, state) : list;
    case 0x2101:
      Dump(window, e);
      // Without a model there is nothing to fill, so the parameters are then only dumped and
      // marked.
      if (state.model != nullptr) (void)PMTF_Parameters_Read(window, state.model, e);
      Mark(e, DICOM_Flag_Taken);
      return list;
    case 0x3101:
      Dump(window, e);
      Mark(e, DICOM_Flag_Taken);
      return list;
    case 0x4101: {
      Dump(window, e);
      // Marked before the checks below, so the element counts as taken even when its table cannot
      // be read.
      Mark(e, DICOM_Flag_Taken);
      if (state.model == nullptr || e->data == nullptr) return list;
      if (low == 0x01) {
        Frame_Line(window, Msg_Start_Time, e);
        Time_Table(window, e, state);
      } else if (low == 0x03) {
        Frame_Line(window, Msg_Start_Image, e);
        // Takes the address of the list, because adding volumes may move it; the angle table adds
        // none and takes the list itself.
        if (!Image_Table(window, &list, e, state)) return nullptr;
      } else if (low == 0x04) {
        Frame_Line(window, Msg_Start_Angles, e);
        if (!Angle_Table(window, list, e, state)) return nullptr;
      } else {
        // Leaves before the closing frame line, since no opening line was printed for these
        // elements.
        return list;
      }
      Frame_Line(window, Msg_Stop, e);
      return list;
    }
    case 0x7015:
      if (low == 0x71 || low == 0x72 || low == 0x73) {
        if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(0.1f);
        // These three elements hold items, whose attributes are parsed in turn with the same root
        // and list.
        return NEMA_Parse_Items(window, root, e, list);
      }
      return list;
    default:
      return list;
  }
}
