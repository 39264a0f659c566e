// The header reader: the source, the first element and the reading pass.
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_element.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_read_internal.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_moves.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

using F = Image_Format_Id;

// Values of these elements are pixels: their positions and lengths are
// kept, their bytes stay in the file.
bool Is_Pixel_Data(uint16_t group, uint16_t element) {
  return group == 0x7FE0 && (element == 0x0010 || element == 0x0008 || element == 0x0009);
}


const char* Title(const Kest_Image* r) {
  const bool big = (r->NEMA_transfert & 0x01) != 0;
  switch (r->format) {
    case F::Nema_1:
      return big ? "ACR-NEMA 1.0 Header (Big Endian)" : "ACR-NEMA 1.0 Header (Little Endian)";
    case F::Nema_2:
      return big ? "ACR-NEMA 2.0 Header (Big Endian)" : "ACR-NEMA 2.0 Header (Little Endian)";
    case F::Dicom_File: return "DICOM FILE Header";
    case F::Toshiba_Nema_Nm:
      return big ? "ACR-NEMA 1.0 Toshiba NM Header (Big Endian)"
                 : "ACR-NEMA 1.0 Toshiba NM Header (Little Endian)";
    case F::Fuji_Dicom: return "Fuji DICOM FILE Header";
    case F::Sienet: return "SIENET Header";
    case F::Sienet_Swapped: return "SIENET (swapped byte) Header";
    case F::Spi: return "SPI Header";
    case F::Spi_Compressed: return "SPI Header (Compressed)";
    case F::Elscint_Rice: return "Elscint \"Lossless Rice\" FILE Header";
    case F::Philips_Pmsct: return "Philips \"PMSCT\" FILE Header";
    default: return "DICOM Header";
  }
}

// A region read in another mode than the file's: the flipped byte order of
// an item written the other way round, or the implicit little-endian inside
// a sequence stored as UN. `end` is one past its last byte, or below 0 while
// it is closed by delimiters (-1 - the number of nested open sequences).
struct Region {
  int64_t end = 0;  // 0: no region
  int mode = 0;

  bool Active(int64_t p) {
    if (end > 0 && p >= end) end = 0;
    return end != 0;
  }
  // Sequences of undefined length inside count down, their delimiters up.
  void Track(uint16_t group, uint16_t element, bool undefined_sequence) {
    if (end >= 0) return;
    if (undefined_sequence) --end;
    else if (group == 0xFFFE && element == 0xE0DD) ++end;
  }
};

// Whether an element header that makes sense starts at `at`: the data's end,
// an item or delimiter, or an element of a group not below `group` whose
// VR, in an explicit data set, is one the reader knows.
bool Header_Fits_At(const Nema_Source& src, int64_t at, int64_t end, int mode, uint16_t group) {
  if (at == end) return true;
  if (at > end || end - at < 8) return false;
  uint8_t b[12];
  const std::size_t n = end - at < 12 ? static_cast<std::size_t>(end - at) : 12;
  if (!src.Read_At(at, b, n, false, __LINE__)) return false;
  uint16_t g = 0, e = 0, vr = 0;
  int32_t length = 0;
  if (NEMA_Decode_Data_Element(b, n, mode, false, &g, &e, &vr, &length) == 0) return false;
  if (g == 0xFFFE) return e == 0xE000 || e == 0xE00D || e == 0xE0DD;
  return g >= group && ((mode & 0x08) == 0 || vr != 0);
}

// An explicit-VR element whose two VR bytes are no VR was decoded the
// implicit way (bytes 4 to 7 as its length). When that length does not
// lead to a sound next element but another reading does, that reading is
// taken: first the form the standard gives every VR it does not define
// (two reserved zero bytes, a 32-bit length), then the short form (a
// 16-bit length), so one damaged code does not make the walk lose its
// place. *h and the position are set to the reading taken; false when the
// implicit reading stays.
bool Mend_Unknown_VR(Message_Owner window, Nema_Source& src, int64_t p, int mode, int64_t end,
                     Nema_Header* h) {
  if ((mode & 0x08) == 0 || h->vr != 0 || h->group == 0xFFFE || end - p < 12) return false;
  int64_t v = 0;
  if (!src.Tell(&v, __LINE__) || v != p + 8) return false;
  const auto fits_after = [&](int64_t value_at, int64_t length) {
    return length >= 0 && length <= end - value_at &&
           Header_Fits_At(src, value_at + length, end, mode, h->group);
  };
  if (h->length < 0 || fits_after(p + 8, h->length)) return false;
  uint8_t b[12];
  if (!src.Read_At(p, b, 12, false, __LINE__)) return false;
  const int order = mode & 0x01;
  int64_t value_at = 0, length = -1;
  const uint32_t long_length = static_cast<uint32_t>(NEMA_Convert_Int(order, b + 8));
  const uint16_t short_length = static_cast<uint16_t>(NEMA_Convert_Short(order, b + 6));
  if (b[6] == 0 && b[7] == 0 && long_length <= INT32_MAX && fits_after(p + 12, long_length)) {
    value_at = p + 12;
    length = long_length;
  } else if (fits_after(p + 8, short_length)) {
    value_at = p + 8;
    length = short_length;
  } else {
    return false;
  }
  if (!src.Seek(value_at, __LINE__)) return false;
  h->length = static_cast<int32_t>(length);
  Error_Fct(window, Flag_Error_Warning,
            "    " NEMA_WARNING " (%04x,%04x) Unknown VR code 0x%02X%02X at pos=" STYLE_BLUE "%d", h->group,
            h->element, b[4], b[5], static_cast<int>(p));
  return true;
}

void Free_Node_Buffers(DICOM_List* n) {
  std::free(n->data);
  std::free(n->creator);
  std::free(n->name);
  n->data = nullptr;
  n->creator = nullptr;
  n->name = nullptr;
}

// Step 2: where the first element is and how the elements are encoded.
// *searched: the encoding was found here from the file's own elements (no
// preamble, no position given by the caller).
bool First_Element(Message_Owner window, Nema_Source& src, Kest_Image* r, bool* searched) {
  *searched = false;
  if (r->header_offset != 0) return true;
  if (Image_Format_In(r->format, {F::Dicom_File, F::Papyrus_3_0, F::Papyrus_3_1})) {
    uint8_t b[4];
    if (src.Read_At(128, b, 4, false, __LINE__) && std::memcmp(b, "DICM", 4) == 0) {
      r->header_offset = 132;
    } else if (src.Read_At(256, b, 4, false, __LINE__) && std::memcmp(b, "DICM", 4) == 0) {
      r->header_offset = 260;
    } else {
      return false;
    }
    r->flags |= Image_Flag_Order_Trusted | Image_Flag_Order_Stated;
    r->NEMA_transfert = 8;
    r->g2.pix_swap = 0;
    return true;
  }
  if (r->format == F::Sienet || r->format == F::Sienet_Swapped) {
    Error_Fct(window, Flag_Error_Warning,
              NEMA_WARNING " You have a SIENET Swapped Image: Please contact Kestrovane");
    return false;
  }
  uint32_t offset = 0;
  int mode = 0;
  if (Nema_Find_First_Element(src, &offset, &mode) == 0) return false;
  r->NEMA_transfert = static_cast<uint8_t>(mode);
  r->header_offset = offset;
  *searched = true;
  return true;
}

// A data set without a file meta group that starts the file (DICOM written
// without its meta group, ACR-NEMA) was read in the encoding found from its
// own elements: its pixel data, an element of that data set, is stored in
// that byte order, and (0028,0103) states the sign. With both there is
// nothing left to guess from the values. Without (0028,0103) the file says
// nothing of the sign and the guess stays; so it does for the variants whose
// layout is their own (a Fuji element layout, a data set after a prefix),
// for compressed pixels, and for pixels kept outside the data set.
void Encoding_States_Order(DICOM_Root* root, Kest_Image** list) {
  const Kest_Image* read = list[0];
  if (read == nullptr || read->header_offset != 0 || (read->NEMA_transfert & 0x80) != 0) return;
  const DICOM_List* sign = DICOM_Attribute_Get(root, read->DICOM_list, 0x0028, 0x0103, 0);
  if (sign == nullptr || (sign->flag & DICOM_Flag_Taken) == 0 ||
      DICOM_Attribute_Get(root, read->DICOM_list, 0x7FE0, 0x0010, 0) == nullptr)
    return;
  for (Kest_Image** p = list; *p != nullptr; ++p) {
    Kest_Image* r = *p;
    const uint8_t code = r->g2.compression;
    if (!Image_Format_In(r->format, {F::Dicom, F::Nema_1, F::Nema_2, F::Spi}) || ((code & 0x7F) != 0 && code != 0xFF))
      continue;
    r->flags |= Image_Flag_Order_Trusted | Image_Flag_Order_Stated;
  }
}

}  // namespace

bool Nema_Trace_Above(int level) {
  const int here = Trace_Level_Here();
  const int t = here < 0 ? -here : here;
  return t > level;
}

void Nema_Banner(Message_Owner window, const char* title) {
  if (!Nema_Trace_Above(2)) return;
  static const char Dashes[] =
      "-------------------------------------------------------------------------------";
  Error_Fct(window, Level_Trace, "\n\n\n%s", Dashes);
  Error_Fct(window, Level_Trace, "----- %s -----", title);
  Error_Fct(window, Level_Trace, "%s", Dashes);
}

Kest_Image** Nema_Reading_Pass(Message_Owner window, DICOM_Root* root, Nema_Source& src,
                               Kest_Image* r, Kest_Image** list, DICOM_List** flat) {
  NEMA_Parse_State* state = NEMA_Parse_State_Get();
  const int64_t size = src.size;
  bool fragments = false;  // F: inside encapsulated pixel data
  bool spi_stop = false;   // S: a SPI block was met
  Region flipped, un_region;
  int64_t last_p = 0;

  for (;;) {
    DICOM_List n{};
    int64_t p = last_p;
    if (!src.Tell(&p, __LINE__)) p = last_p;
    last_p = p;
    if (size < p + 4) {
      Error_Fct(window, Level_Trace_2, "--> ****** end of file ******");
      break;
    }
    int m = r->NEMA_transfert;
    n.flag = DICOM_Flag_Read;
    if (flipped.Active(p)) {
      m = flipped.mode;
      n.flag |= DICOM_Flag_Flipped;
    } else if (un_region.Active(p)) {
      m = un_region.mode;
    }
    Nema_Header h;
    const bool fuji = r->format == F::Fuji_Dicom;
    bool ok = Nema_Read_Element(src, m, fuji, static_cast<uint32_t>(size), &h);
    if (!ok) Error_Fct(window, Level_Trace_2, "--> ****** NEMA_Get_Data_Element()==0 ******");
    if (!fuji) {
      if (ok && h.group == 0xFEFF && h.element == 0x00E0) {
        // An item tag written in the other byte order: the item is read so.
        n.flag |= DICOM_Flag_Flipped;
        const int other = m ^ 0x01;
        ok = src.Seek(p, __LINE__) && Nema_Read_Element(src, other, false,
                                                        static_cast<uint32_t>(size), &h);
        if (ok) {
          int64_t v = p;
          (void)src.Tell(&v, __LINE__);
          flipped.mode = other;
          flipped.end = h.length < 0 ? -1 : v + h.length;
          m = other;
          Error_Fct(window, Flag_Error_Warning,
                    "    " NEMA_WARNING " Sequence with flipped endian tags! " STYLE_BLUE "%d" STYLE_BLACK " bytes at pos=" STYLE_BLUE "%d",
                    h.length, static_cast<int>(p));
        }
      }
      if (!ok) {
        Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Invalid tag at pos= 0x%08X",
                  static_cast<unsigned>(p));
        break;
      }
    } else if (!ok) {
      h = Nema_Header{};
    }
    if (ok && !fuji) (void)Mend_Unknown_VR(window, src, p, m, size, &h);
    n.mode = static_cast<uint8_t>(m);
    n.group = h.group;
    n.element = h.element;
    n.vr = h.vr;
    n.length = h.length;
    n.pos = static_cast<uint32_t>(p);
    if (h.group == 0xFFFF && h.element == 0xFFFF) n.flag |= DICOM_Flag_FFFF;
    if (Nema_Trace_Above(3)) {
      const char a = n.vr != 0 ? static_cast<char>(n.vr >> 8) : '0';
      const char b = n.vr != 0 ? static_cast<char>(n.vr & 0xFF) : '0';
      Error_Fct(window, Level_Trace_4, "(%04x,%04x) VR:%c%c length:%d pos:%d of %d", n.group, n.element, a, b,
                n.length, static_cast<int>(p), static_cast<int>(size));
    }
    int64_t v = p;
    if (!src.Tell(&v, __LINE__)) break;
    n.value_pos = static_cast<uint32_t>(v);

    if (h.group == 0 && h.element == 0 && h.vr == 0 && h.length == 0) {
      Error_Fct(window, Level_Trace_2, "--> ****** NULL element ******");
      uint8_t magic[4];
      if (r->format != F::Toshiba_Nema_Nm && size - p > 132 &&
          src.Read_At(p + 128, magic, 4, false, __LINE__) &&
          std::memcmp(magic, "DICM", 4) == 0) {
        r->reader_work.next_header = static_cast<uint64_t>(p + 132);
        Error_Fct(window, Flag_Error_Warning,
                  "    " NEMA_WARNING " Multiple \"part 10\" images in one file");
      }
      break;
    }
    if (h.length == 0 && v > size) {
      Error_Fct(window, Level_Trace_2, "--> ****** end of file ******");
      break;
    }
    if (h.length > 0 && v + h.length > size) {
      Error_Fct(window, Flag_Error_Warning,
                "    " NEMA_WARNING " (%04x,%04x) Invalid tag length (size=" STYLE_BLUE "%d" STYLE_BLACK ")!", h.group,
                h.element, h.length);
      n.length = static_cast<int32_t>(size - v);
      n.flag |= DICOM_Flag_Flipped;
    }

    // Dictionary.
    n.dict = NEMA_db_Locate(n.group, n.element);
    if (n.dict != nullptr) {
      n.vr_dict = DICOM_VR_Code(n.dict->vr[0], n.dict->vr[1]);
      // A known element written as UN (a writer that lost its VR, or a
      // copy through a data set it did not know) holds its value as
      // implicit VR little endian would: the dictionary's VR reads it,
      // whatever the file's byte order. Sequences are walked below.
      if (n.vr == DICOM_VR_UN && n.vr_dict != 0 && n.vr_dict != DICOM_VR_UN &&
          n.vr_dict != DICOM_VR_SQ) {
        n.vr = 0;
        n.mode = static_cast<uint8_t>(n.mode & ~0x01);
      }
    } else if (n.group != 0xFFFE) {
      const bool spi_group = n.group >= 0x7F00 && n.group <= 0x7FDF;
      if (r->format == F::Spi && n.group == 0x1000) {
        n.flag |= DICOM_Flag_SPI;
      } else if (Image_Format_In(r->format, {F::Spi, F::Nema_2, F::Dicom}) && spi_group) {
        n.flag |= DICOM_Flag_SPI;
        spi_stop = true;
      } else if ((n.group & 1) != 0) {
        (void)DICOM_Attribute_Complement_Private(root, *flat, &n);
      } else if (n.group == 0x7FE0 && n.element == 0x0010) {
        if (!DICOM_Attribute_Complement_Tag(&n, DICOM_VR_OB, "Pixel Data")) {
          Free_Node_Buffers(&n);
          break;
        }
      } else if (n.element != 0x0000) {
        Error_Fct(window, Flag_Error_Report, STYLE_BLACK "    (%04x,%04x) Unknown tag", n.group, n.element);
        n.flag |= DICOM_Flag_Unknown;
      }
    }
    if (spi_stop && n.group < 0x7F00) {
      const int64_t left = size - p;
      if (left <= 1024)
        Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " skipping last " STYLE_BLUE "%-d" STYLE_BLACK " bytes",
                  static_cast<int>(left));
      else
        Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " skipping last " STYLE_BLUE "%-d" STYLE_BLACK " Kb",
                  static_cast<int>(left / 1024));
      Free_Node_Buffers(&n);
      break;
    }

    uint16_t vr = n.vr != 0 ? n.vr : n.vr_dict;
    bool read_value = n.length > 0;
    bool keep_value = true;
    if (n.group == 0xFFFE && n.element == 0xE000) {
      if (!fragments) {
        if (n.vr_dict == 0) n.vr_dict = DICOM_VR_Ib;
        read_value = false;  // the item's elements follow
      } else {
        if (n.vr_dict == 0) n.vr_dict = DICOM_VR_Ia;
        keep_value = false;  // a fragment of the pixels
      }
    } else {
      fragments = n.length < 0 && Nema_Is_OB_OW(vr);
      // A sequence stored as UN, or private with no VR the reader knows:
      // walked as one. Written as UN, its inside is implicit VR little
      // endian as the standard writes it; otherwise in the file's mode.
      bool un_sequence = n.vr == DICOM_VR_UN && n.vr_dict == DICOM_VR_SQ;
      bool un_inside = un_sequence;
      const bool private_data = (n.group & 1) != 0 && n.element >= 0x1000;
      const bool written_un = (n.flag & DICOM_Flag_Private_UN) != 0;
      if (private_data && n.vr == 0 && n.vr_dict == 0 && n.length > 8 &&
          (written_un || (m & 0x08) == 0 || n.group == 0x7FE1)) {
        uint8_t words[4];
        if (!src.Read_At(v, words, 4, false, __LINE__)) {
          Error_Fct(window, Level_Trace_4, "NEMA_Read_Header() --> failed to read 2 bytes");
          Free_Node_Buffers(&n);
          break;
        }
        const int order = written_un ? 0 : m;
        if (NEMA_Convert_Short(order, words) == static_cast<int16_t>(0xFFFE) &&
            NEMA_Convert_Short(order, words + 2) == static_cast<int16_t>(0xE000)) {
          un_sequence = true;
          un_inside = written_un && m != 0;
        }
      }
      if (un_sequence) {
        n.vr_dict = DICOM_VR_SQ;
        vr = DICOM_VR_SQ;
      }
      if (vr == DICOM_VR_SQ) read_value = false;
      if (Is_Pixel_Data(n.group, n.element)) keep_value = false;
      const bool undefined_sequence = n.length < 0 && vr == DICOM_VR_SQ;
      flipped.Track(n.group, n.element, undefined_sequence);
      un_region.Track(n.group, n.element, undefined_sequence);
      if (un_inside && !un_region.Active(p) && !flipped.Active(p)) {
        un_region.mode = 0;
        un_region.end = n.length < 0 ? -1 : v + n.length;
      }
    }

    // A value kept is read into the block of the node itself: one
    // allocation per element instead of one for the node and one for its value.
    DICOM_List* held = nullptr;
    if (read_value) {
      if (!keep_value) {
        n.flag |= DICOM_Flag_Not_Loaded;
        if (!src.Skip(n.length)) {
          Free_Node_Buffers(&n);
          break;
        }
      } else {
        held = DICOM_Attribute_Take_Held(&n, n.length);  // its texts go along
        if (held == nullptr) {
          Free_Node_Buffers(&n);
          break;
        }
        bool read = src.Read_Value_Into(m, held->length, held->data);
        if (read) {
          held->mode = static_cast<uint8_t>(held->mode & ~0x02);
          if (held->group == 0x0905 && held->element == 0x1030) {
            const uint8_t last = held->data[held->length - 1];
            if (last < 0x20 || last > 0x7E) {
              held->data[--held->length] = 0;
              int64_t at = 0;
              read = src.Tell(&at, __LINE__) && src.Seek(at - 1, __LINE__);
            }
          }
        }
        if (!read) {
          DICOM_Attribute_Delete(nullptr, &held, 0xFFFF, 0xFFFF);
          break;
        }
      }
    }
    DICOM_Value_Count(held ? held : &n);
    DICOM_List* kept = held ? DICOM_Attribute_Insert_Node(root, flat, held, 0)
                            : DICOM_Attribute_Insert_Moved(root, flat, &n, 0);
    Free_Node_Buffers(&n);
    if (kept == nullptr) break;

    const bool early_0002 = kept->group == 0x0002 && kept->element == 0x0010;
    const bool early_0008 = kept->group == 0x0008 &&
                            (kept->element == 0x0016 || kept->element == 0x0060 ||
                             kept->element == 0x0070);
    if (early_0002 || early_0008) {
      state->reading_pass = 1;
      list = early_0002 ? NEMA_Parse_0002(window, root, kept, list)
                        : NEMA_Parse_0008(window, root, kept, list);
      state->reading_pass = 0;
      if (list == nullptr) return nullptr;
      state->list = list;
    }
  }
  return list;
}

namespace {

// The file being read, as dicomlib and the private parsers see it, for the
// time of one read; the previous values come back afterwards, so no
// pointer to a released record stays behind.
class File_Name_Scope {
 public:
  File_Name_Scope(const Kest_Image* r, uint32_t size)
      : name_(DICOM_Lib_File_Name), source_(DICOM_Lib_File_Source), size_(DICOM_Lib_File_Size) {
    DICOM_Lib_File_Name = r->input;
    DICOM_Lib_File_Source = r->source;
    DICOM_Lib_File_Size = r->source == Image_Source_File ? 0 : size;
  }
  ~File_Name_Scope() {
    DICOM_Lib_File_Name = name_;
    DICOM_Lib_File_Source = source_;
    DICOM_Lib_File_Size = size_;
  }
  File_Name_Scope(const File_Name_Scope&) = delete;
  File_Name_Scope& operator=(const File_Name_Scope&) = delete;

 private:
  const char* name_;
  int source_;
  uint32_t size_;
};

Kest_Image** Fail(Message_Owner window, Kest_Image** list) {
  Kest_Image_Header_Free_List(window, list);
  return nullptr;
}

}  // namespace

Kest_Image** NEMA_Read_Header(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in NEMA_Read_Header()");
  if (list == nullptr) return nullptr;
  if (list[0] == nullptr) return Fail(window, list);
  int last = 0;
  while (list[last + 1] != nullptr) ++last;
  Kest_Image* r = list[last];

  Nema_Parse_Scope scope;
  NEMA_Parse_State& state = scope.state();
  state.list = list;
  Nema_Source src;
  if (!src.Open(window, r->source == Image_Source_File ? 1 : 2, r->input, r->file_size, __LINE__))
    return Fail(window, list);
  state.file_size = src.size;
  bool searched = false;
  if (!First_Element(window, src, r, &searched) || !src.Seek(r->header_offset, __LINE__))
    return Fail(window, list);
  r->g2.pix_swap = r->NEMA_transfert & 0x01;
  if (Stool_Level_Here() != 0) Error_Fct(window, Stool_Level_Here(), STYLE_BLACK STYLE_BOLD "------ ------ %s ------ ------", Title(r));

  File_Name_Scope file_name(r, src.size);
  Nema_Banner(window, "Reading DICOM File");
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(window, &root);
  Error_Fct(window, Level_Trace_3, "---------- Reading DICOM tags -------------");
  DICOM_List* flat = nullptr;
  list = Nema_Reading_Pass(window, &root, src, r, list, &flat);
  src.Close();
  if (list == nullptr) {
    DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
    return Fail(window, state.list);
  }
  list = Nema_Parse_Pass(window, &root, r, list, flat);
  if (list == nullptr) return Fail(window, state.list);
  if (searched) {
    DICOM_Attribute_Sequence_Reset(window, &root);
    Encoding_States_Order(&root, list);
  }
  // The handler families that revisit the final list (the GE movie group's
  // geometry and time axis) do so last, also after an "incomplete" report.
  state.private_context.Finish(window, list);
  return list;
}
