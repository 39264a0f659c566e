// Group writers of the file meta group (0002), identification (0008),
// patient (0010), procedure codes (0040), signatures (0400) and the
// functional groups (5200).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Writes the elements that say what an image is: its class and UIDs, dates, origin, patient and
// equipment, along with the functional group sequences that hold per-frame data. Each DICOM_Module
// function builds a context and then switches on the element number; elements without a case
// mostly fall to Group_Generic, which opens sequences and skips plain values. The same element can
// mean different things by position, so some cases ask which sequence they are in. Most values are
// read straight from the record, but the equipment purpose code changes a field of the record on
// its way out.
constexpr char Code_File_Equipment[] = "DICOM_CodeSequence_Contributing_Equipment_Purposes.txt";

// Indexed directly by the record's image kind, so the order of the entries matters. Kind 0 has no
// text.
const char* const MR_Kinds[] = {nullptr,           "OTHER",         "MPR",           "PROJECTION IMAGE",
                                "T1 MAP",          "T2 MAP",        "DIFFUSION MAP", "DENSITY MAP",
                                "PHASE MAP",       "VELOCITY MAP",  "IMAGE ADDITION", "PHASE SUBTRACT",
                                "MODULUS SUBTRACT"};

// The upper bound must match the last index of the table; a new kind needs both changed. Kinds
// outside 1 to 12 give null.
const char* MR_Kind(uint16_t kind) { return kind >= 1 && kind <= 12 ? MR_Kinds[kind] : nullptr; }

bool Scout(const Kest_Image* ima) { return (ima->image_type & Image_Type_Scout) != 0; }

// First value of both the image type and the frame type. Secondary captures count as derived
// whatever their flags say.
const char* Value_1(const Kest_Image* ima) {
  const bool derived = ima->modality == 0x5343 ||
                       (ima->image_type & (Image_Type_Derived | Image_Type_Screen_Save)) != 0;
  return derived ? "DERIVED" : "ORIGINAL";
}

DICOM_List* Image_Type(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (ima->modality == 0x4F54) return nullptr;  // OT
  // Four slots are enough because each branch below adds at most two values to the two fixed ones.
  const char* v[4] = {Value_1(ima), "PRIMARY", nullptr, nullptr};
  int n = 2;
  switch (ima->modality) {
    case Kest_Modality_CT:
      // The scout flag wins over the axial flag; with neither set the type stays at two values.
      if (Scout(ima)) v[n++] = "LOCALIZER";
      else if (ima->image_type & Image_Type_Axial) v[n++] = "AXIAL";
      break;
    case Kest_Modality_MR:
      if (Scout(ima)) {
        v[n++] = "LOCALIZER";
        v[n++] = "NONE";
      } else if (const char* k = MR_Kind(ima->g4.mr.image_kind)) {
        v[n++] = k;
        v[n++] = "NONE";
      }
      break;
    case Kest_Modality_NM: case 0x5054:  // NM, PT
      // The third value falls back to STATIC so that a fourth, when present, keeps its position.
      v[n++] = Group_Str_Set(ima->g4.nm.image_type_3) ? ima->g4.nm.image_type_3 : "STATIC";
      if (Group_Str_Set(ima->g4.nm.image_type_4)) v[n++] = ima->g4.nm.image_type_4;
      break;
    case 0x5841:  // XA
      v[n++] = "SINGLE PLANE";
      break;
    default:
      break;
  }
  return Group_Texts(c, DICOM_VR_CS, v, n);
}

// Appends a conversion note to any derivation text already in the list. The old text is copied out
// first, then its element is deleted and the joined text added, so the note does not end up in a
// second element.
DICOM_List* Derivation(const Group_Ctx& c) {
  std::string text;
  if (DICOM_List* old = DICOM_Attribute_Get(c.root, *c.list, 0x0008, 0x2111, 0)) {
    char buffer[1100];
    if (DICOM_Attribute_Stool_Data(old, buffer, sizeof buffer) && buffer[0]) text = std::string(buffer) + ",\n";
  }
  char sentence[300];
  std::snprintf(sentence, sizeof sentence, "Converted from %s by Kestrovane's DLL",
                Kest_Image_Get_Str_Format(c.ima->format));
  // ST holds 1,024 characters: an earlier text too long is cut, the sentence kept.
  const std::size_t room = 1024 - std::strlen(sentence);
  if (text.size() > room) text.resize(room);
  text += sentence;
  DICOM_Attribute_Delete(c.root, c.list, 0x0008, 0x2111);
  return Group_Str(c, DICOM_VR_ST, text.c_str());
}

// Exists for MR only and has four values in each case. Kind 4 gives T1 MAP, while 0, 1 or a number
// past the table gives OTHER; a scout is LOCALIZER whatever its kind.
DICOM_List* Frame_Type(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (ima->modality != Kest_Modality_MR) return nullptr;
  const char* kind = MR_Kind(ima->g4.mr.image_kind);
  const char* v[4] = {Value_1(ima), "PRIMARY",
                      Scout(ima) ? "LOCALIZER" : (ima->g4.mr.image_kind >= 2 && kind ? kind : "OTHER"), "NONE"};
  return Group_Texts(c, DICOM_VR_CS, v, 4);
}

// Uses the clock at the moment of writing, not a date from the record. If the conversion fails,
// the element is left out.
DICOM_List* Today(const Group_Ctx& c, bool date) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (date) {
    Kestrovane_Date d{};
    return Make_Kest_Date(&d, now) ? Group_Date(c, &d) : nullptr;
  }
  Kestrovane_Time t{};
  return Make_Kest_Time(&t, now) ? Group_Time(c, &t) : nullptr;
}

}  // namespace

DICOM_List* DICOM_Module_0002(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0002");
  switch (c.element) {
    case 0x0001:
      // The two version bytes are passed as separate arguments, matching the count of 2.
      return DICOM_Attribute_Add(window, root, list, 0x0002, 0x0001, DICOM_VR_OB, 2, 0x00, 0x01);
    case 0x0002:
      // Comes from the same function as element 0x0016 of group 0008, because DICOM requires the
      // file meta class to equal the one in the data set.
      return Group_Str(c, DICOM_VR_UI, Group_SOP_Class(c.ima));
    case 0x0003:
      // Must be the same UID kind as element 0x0018 of group 0008: the two elements have to agree
      // within a file.
      return Group_UID(c, Kest_UID_Instance);
    case 0x0010:
      // Files are written explicit VR little endian whatever the table asks (dicom_write.h).
      return Group_Str(c, DICOM_VR_UI, entry->mode == 0   ? "1.2.840.10008.1.2"
                                       : entry->mode == 9 ? "1.2.840.10008.1.2.2"
                                                          : "1.2.840.10008.1.2.1");
    case 0x0012:
      return Group_Str(c, DICOM_VR_UI, Kestrovane_UID);
    case 0x0013:
      return Group_Str(c, DICOM_VR_SH, Prog_Version);
    case 0x0016:
      return Group_Str(c, DICOM_VR_AE, Prog_Name);
    default:
      return Group_Generic(c);
  }
}

DICOM_List* DICOM_Module_0008(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0008");
  const Kest_Image* ima = c.ima;
  // Inside the contributing equipment sequence (0018,A001) the manufacturer, station and model
  // describe this converter, not the scanner. The cases below that test this flag switch their
  // source accordingly.
  const bool equipment = Group_In(c, 0x0018, 0xA001);
  switch (c.element) {
    case 0x0008: return Image_Type(c);
    case 0x0012: return Today(c, true);
    case 0x0013: return Today(c, false);
    case 0x0014: return Group_UID(c, Kest_UID_Creator);
    case 0x0016: {
      const char* sop = Group_SOP_Class(ima);
      // Checked before writing so that an unsupported modality is reported by name instead of the
      // class just being absent.
      if (sop == nullptr) {
        Error_Fct(window, Flag_Error_Error, STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " Unsupported image type \"" STYLE_BLUE "%s" STYLE_BLACK "\"",
                  Kest_Image_To_Modality_Str(ima->modality));
        return nullptr;
      }
      return Group_Str(c, DICOM_VR_UI, sop);
    }
    case 0x0018: return Group_UID(c, Kest_UID_Instance);
    case 0x0020: return Group_Date(c, &ima->g1.study_date);
    case 0x0021: return Group_Date(c, &ima->g1.series_date);
    case 0x0022: return Group_Date(c, &ima->g1.acquisition_date);
    case 0x0023: return Group_Date(c, &ima->g1.image_date);
    case 0x0030: return Group_Time(c, &ima->g1.study_time);
    case 0x0031: return Group_Time(c, &ima->g1.series_time);
    case 0x0032: return Group_Time(c, &ima->g1.acquisition_time);
    case 0x0033: return Group_Time(c, &ima->g1.image_time);
    case 0x0050: return Group_Str(c, DICOM_VR_SH, ima->g1.accession_num);
    case 0x0060: return Group_Str(c, DICOM_VR_CS, Kest_Image_To_Modality_Str(ima->modality));
    case 0x0064: {
      static const char* const kinds[] = {nullptr, "DV", "DI", "DF", "WSD", "SD", "SI", "DRW", "SYN"};
      const int k = ima->g4.sc.conversion;
      // Conversion codes run from 1 to 8 and index the table; 0 and anything out of range write
      // nothing.
      return k >= 1 && k <= 8 ? Group_Str(c, DICOM_VR_CS, kinds[k]) : nullptr;
    }
    case 0x0070: return Group_Str(c, DICOM_VR_LO, equipment ? "Kestrovane" : ima->g4.manufacturer);
    // The record's hospital belongs to the scanner, so it is left out of the converter's own item.
    case 0x0080: return equipment ? nullptr : Group_Str(c, DICOM_VR_LO, ima->g3.hospital_name);
    case 0x0090: return Group_Name(c, &ima->g3.referring_physician_name);
    case 0x0094: return Group_Str(c, DICOM_VR_SH, ima->g3.referring_physician_phone);
    // The code value, its scheme and its meaning come from the shared state, not from the record.
    // They are meaningful only while a code sequence is being written, between its lookup and its
    // reset.
    case 0x0100: return Group_Str(c, DICOM_VR_SH, DICOM_Macro_Code_Sequence_Get(0));
    case 0x0102: return Group_Str(c, DICOM_VR_SH, DICOM_Macro_Code_Sequence_Get(1));
    case 0x0104: return Group_Str(c, DICOM_VR_LO, DICOM_Macro_Code_Sequence_Get(2));
    case 0x1010: {
      if (!equipment) return Group_Str(c, DICOM_VR_SH, ima->g4.station);
      char host[80];
      if (::gethostname(host, sizeof host) != 0) return nullptr;
      // POSIX leaves open whether a host name cut to fit is terminated, so the last byte is set by
      // hand.
      host[sizeof host - 1] = 0;
      return Group_Str(c, DICOM_VR_SH, host);
    }
    case 0x1030: return Group_Str(c, DICOM_VR_LO, ima->g1.study_comment);
    case 0x103E: return Group_Str(c, DICOM_VR_LO, ima->g1.series_comment);
    case 0x1050: return Group_Name(c, &ima->g3.physician_name);
    case 0x1060: return Group_Name(c, &ima->g3.radiologist_name);
    case 0x1070: return Group_Name(c, &ima->g3.operator_name);
    case 0x1080: return Group_Str(c, DICOM_VR_LO, ima->g3.diagnostic);
    case 0x1090: return Group_Str(c, DICOM_VR_LO, equipment ? Prog_Name : ima->g4.model);
    case 0x2111: return Derivation(c);
    case 0x9007: return Frame_Type(c);
    case 0x9205: return Group_Str(c, DICOM_VR_CS, "MONOCHROME");
    case 0x9206: return Group_Str(c, DICOM_VR_CS, "VOLUME");
    case 0x9207: return Group_Str(c, DICOM_VR_CS, "NONE");
    case 0x9208: return Group_Str(c, DICOM_VR_CS, "REAL");
    case 0x9209: return Group_Str(c, DICOM_VR_CS, "UNKNOWN");
    // Listed so that they do not reach the default case, where Group_Generic would open an item
    // for those the table marks as sequences. Null still allows Group_Sequence to add an entry
    // flagged as default.
    case 0x0096: case 0x1049: case 0x1052: case 0x1062: case 0x1072: case 0x113A: case 0x1140:
    case 0x114A: case 0x1250: case 0x2112: case 0x9092: case 0x9121: case 0x9154: case 0x9237:
      return nullptr;
    default:
      return Group_Generic(c);
  }
}

DICOM_List* DICOM_Module_0010(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0010");
  const Kest_Image* ima = c.ima;
  switch (c.element) {
    // The record's patient where it has one: the demonstration name and ID
    // stand only for a patient the source did not name.
    case 0x0010: {
      if (Name_Is_Set(&ima->g3.patient_name)) return Group_Name(c, &ima->g3.patient_name);
      Kestrovane_Name name{};
      if (!Make_Kest_Name(&name, "Quorrel Demo", nullptr, nullptr, nullptr, nullptr)) return nullptr;
      // The temporary name is owned here and must be freed after the add, so the result is kept in
      // a variable first.
      DICOM_List* added = Group_Name(c, &name);
      Name_Free(&name);
      return added;
    }
    case 0x0020: return Group_Str(c, DICOM_VR_LO, Group_Str_Set(ima->g3.patient_ID) ? ima->g3.patient_ID : "000000");
    case 0x0030: return Group_Date(c, &ima->g3.patient_birth_date);
    case 0x0040: {
      const char sex = ima->g3.patient_sex;
      // Zero and a question mark both stand for an unknown sex, and the element is then left out.
      if (sex == 0 || sex == '?') return nullptr;
      // The cast to unsigned char matters because toupper is undefined for negative values other
      // than EOF. A lower-case m is written as M.
      const char text[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(sex))), 0};
      return Group_Str(c, DICOM_VR_CS, text);
    }
    case 0x1000: return Group_Str(c, DICOM_VR_LO, ima->g3.patient_other_ID);
    case 0x1010: {
      char age[16];
      const Kest_Image_G3& g = ima->g3;
      // The age string is three digits and a unit, taken from the first field that is set: years,
      // then months, then days. Whole weeks are preferred over days, so 21 days give 003W and 20
      // days give 020D. Zero is also divisible by 7, hence the extra test that there are days at
      // all.
      if (g.patient_age_years) std::snprintf(age, sizeof age, "%03dY", g.patient_age_years);
      else if (g.patient_age_months) std::snprintf(age, sizeof age, "%03dM", g.patient_age_months);
      else if (g.patient_age_days % 7 == 0 && g.patient_age_days)
        std::snprintf(age, sizeof age, "%03dW", g.patient_age_days / 7);
      else if (g.patient_age_days) std::snprintf(age, sizeof age, "%03dD", g.patient_age_days);
      else return nullptr;
      return Group_Str(c, DICOM_VR_AS, age);
    }
    case 0x1020: return Group_DS(c, ima->g3.patient_size);
    case 0x1030: return Group_DS(c, ima->g3.patient_weight);
    case 0x21B0: return Group_Str(c, DICOM_VR_LT, ima->g3.patient_history);
    case 0x4000: return Group_Str(c, DICOM_VR_LT, ima->g1.patient_comment);
    case 0x2201: case 0x2202: case 0x2203: case 0x2292: case 0x2293: case 0x2294: case 0x2297:
    case 0x2298: case 0x2299:
      // Writes nothing but returns the list head, so Group_Sequence takes the member as handled
      // and adds no default for it.
      return *list;
    default:
      return Group_Generic(c);
  }
}

DICOM_List* DICOM_Module_0040(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0040");
  switch (c.element) {
    case 0xA170: {
      // The purpose code has meaning only within an enclosing sequence, so at the top level it is
      // skipped.
      if (c.level == 0) return nullptr;
      // The name must be in place before Group_Code_Sequence passes this code to the table lookup.
      // It replaces the text in the record, which keeps it afterwards.
      if (!Group_Replace_Text(&c.ima->kestrovane.original_name, "Modifying Equipment", "NEMA_Write_Group_0040",
                              "ima->kestrovane.original_name"))
        return nullptr;
      return Group_Code_Sequence(c, &c.ima->kestrovane, Code_File_Equipment);
    }
    case 0x9098: case 0xA390:
      return *list;
    default:
      return Group_Generic(c);
  }
}

DICOM_List* DICOM_Module_0400(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0400");
  // These two elements are treated as handled without output, which also keeps Group_Generic from
  // opening them as sequences.
  if (c.element == 0x0500 || c.element == 0x0561) return *list;
  return Group_Generic(c);
}

DICOM_List* DICOM_Module_5200(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_5200");
  if (c.element == 0x9229) return Group_Sequence(c, 1);
  // One item per frame: 3 times of 40 slices give 120 items, against the single shared item of
  // 0x9229. Group_Context looks for this very sequence to work out the frame number for entries
  // nested below it.
  if (c.element == 0x9230) return Group_Sequence(c, static_cast<int>(c.ima->res_t) * c.ima->res_z);
  // No generic fallback here: any other element of the group is left out, even a sequence.
  return nullptr;
}
