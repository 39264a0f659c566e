// Helpers shared by the group writers: the writer's context, sequences,
// code sequences, UIDs and the adders that leave unset sources out.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

// Gives the group writers their common ground: a context describing where in the sequence tree the
// current entry sits, and adders that return null when there is nothing to write. Each writer
// calls Group_Context first and passes the result on. Group_Sequence drives the nesting: it opens
// a sequence, runs the member entries through DICOM_Module_Add for each item, and those writers
// build fresh contexts from the root's open sequences. Starts and stops must therefore stay
// paired. The adders read the group from the entry, so they need a non-null entry even though the
// context itself can be built without one.
Group_Ctx Group_Context(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                        DICOM_List* entry,
                        void* record, const char* writer) {
  Group_Ctx c{};
  c.window = window;
  c.root = root;
  c.list = list;
  c.entry = entry;
  c.ima = static_cast<Kest_Image*>(record);
  c.element = entry ? entry->element : 0;
  c.level = DICOM_Attribute_Sequence_Querry(root);
  c.item = -1;
  c.outer_item = -1;
  if (c.level > 0) {
    // Sequences are indexed from 0 but items are queried by depth from 1. At level 2 the innermost
    // sequence is index 1, its item is queried at 2 and the enclosing item at 1.
    DICOM_Attribute_Sequence_Get(root, c.level - 1, &c.seq_group, &c.seq_element);
    c.item = DICOM_Attribute_Item_Querry(root, c.level);
    if (c.level > 1) c.outer_item = DICOM_Attribute_Item_Querry(root, c.level - 1);
  }
  // The frame number is the item of the per-frame sequence (5200,9230), however deep the current
  // entry lies below it. The search runs from the innermost sequence outwards; without such a
  // sequence the current item stands in.
  c.frame_item = c.item;
  for (int level = c.level - 1; level >= 0; --level) {
    uint16_t g = 0, e = 0;
    if (DICOM_Attribute_Sequence_Get(root, level, &g, &e) && g == 0x5200 && e == 0x9230) {
      c.frame_item = DICOM_Attribute_Item_Querry(root, level + 1);
      break;
    }
  }
  Error_Fct(window, Level_Trace_3, "in %s(elem=%04x)", writer, c.element);
  return c;
}

namespace {

// A member entry marked default that its writer left out: its text value,
// or empty (type 2 members of an item).
void Add_Default(const Group_Ctx& c, const DICOM_List* m) {
  // The excluded types hold binary numbers or tags, which cannot be read as a C string; a default
  // of such a type goes out empty, as does one without data.
  const bool text = m->data && m->length > 0 && m->vr != DICOM_VR_SQ && m->vr != DICOM_VR_US &&
                    m->vr != DICOM_VR_UL && m->vr != DICOM_VR_SS && m->vr != DICOM_VR_SL &&
                    m->vr != DICOM_VR_FD && m->vr != DICOM_VR_FL && m->vr != DICOM_VR_AT;
  if (text)
    DICOM_Attribute_Add(c.window, c.root, c.list, m->group, m->element, m->vr, 1, reinterpret_cast<const char*>(m->data));
  else
    DICOM_Attribute_Add(c.window, c.root, c.list, m->group, m->element, m->vr, 0);
}

}  // namespace

// Writes the entry as a sequence with the given number of items, each built from the same member
// table. What differs between items comes from the item number the member writers read back from
// the root. An entry without members yields a sequence with no items.
DICOM_List* Group_Sequence(const Group_Ctx& c, int items, int info) {
  const uint16_t g = c.entry->group, e = c.entry->element;
  // Added before the sequence is opened, so a failure here leaves nothing to close.
  if (DICOM_Attribute_Add(c.window, c.root, c.list, g, e, DICOM_VR_SQ, 0) == nullptr) return nullptr;
  DICOM_Attribute_Sequence_Start(c.root, g, e, info, 0);
  const DICOM_List* members = DICOM_Module_Members(c.entry);
  for (int i = 0; members && i < items; ++i) {
    DICOM_Attribute_Item_Start(c.root, 0);
    for (DICOM_List* m = const_cast<DICOM_List*>(members); m; m = m->next) {
      if (m->flag & (DICOM_Module_Flag_Skip | DICOM_Module_Flag_Delete | DICOM_Module_Flag_Private)) continue;
      // Null means the member wrote nothing, and only then is a default filled in. A writer that
      // returns the list head instead, as some in groups 0010, 0040 and 0400 do, suppresses that
      // default.
      if (DICOM_Module_Add(c.window, c.root, c.list, m, c.ima) == nullptr && (m->flag & DICOM_Module_Flag_Default))
        Add_Default(c, m);
    }
    DICOM_Attribute_Item_Stop(c.root, 0);
  }
  DICOM_Attribute_Sequence_Stop(c.root, 0);
  // The result is the list head, not the sequence element; callers use it as a sign of success.
  return *c.list;
}

// Fallback for elements without a case of their own: sequences get one item built from their
// members, plain values are left out. Either the entry's own type or its dictionary type may mark
// it as a sequence.
DICOM_List* Group_Generic(const Group_Ctx& c) {
  if (c.entry->vr != DICOM_VR_SQ && c.entry->vr_dict != DICOM_VR_SQ) return nullptr;
  return Group_Sequence(c, 1);
}

DICOM_List* Group_Str(const Group_Ctx& c, uint16_t vr, const char* text) {
  if (!Group_Str_Set(text)) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, vr, 1, text);
}

// Keeps zero, for elements where it carries meaning. The value is narrowed to int, so callers must
// stay within that range.
DICOM_List* Group_Int_Always(const Group_Ctx& c, uint16_t vr, long value) {
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, vr, 1,
                             static_cast<int>(value));
}

DICOM_List* Group_Int(const Group_Ctx& c, uint16_t vr, long value) {
  return value == 0 ? nullptr : Group_Int_Always(c, vr, value);
}

DICOM_List* Group_DS_Always(const Group_Ctx& c, float value) {
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_DS, 1, &value);
}

DICOM_List* Group_DS(const Group_Ctx& c, float value) {
  return Group_Float_Set(value) ? Group_DS_Always(c, value) : nullptr;
}

DICOM_List* Group_FD(const Group_Ctx& c, double value) {
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_FD, 1, value);
}

DICOM_List* Group_Date(const Group_Ctx& c, const Kestrovane_Date* date) {
  if (date == nullptr || !date->set) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_DA, 1, date);
}

DICOM_List* Group_Time(const Group_Ctx& c, const Kestrovane_Time* time) {
  if (time == nullptr || !time->set) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_TM, 1, time);
}

DICOM_List* Group_Name(const Group_Ctx& c, const Kestrovane_Name* name) {
  if (name == nullptr || !Name_Is_Set(name)) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_PN, 1, name);
}

// A negative count marks the argument as an array of n strings rather than a single one.
DICOM_List* Group_Texts(const Group_Ctx& c, uint16_t vr, const char* const* texts, int n) {
  if (texts == nullptr || n <= 0) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, vr, -n, texts);
}

DICOM_List* Group_UID(const Group_Ctx& c, int kind) {
  char uid[DICOM_UID_Max + 1];
  const std::size_t n = Kest_DICOM_UID(kind, uid, sizeof uid);
  // The buffer has room for the longest allowed UID only. A longer one is refused, since a
  // shortened UID would no longer identify the same object.
  if (n > DICOM_UID_Max) {
    Error_Fct(c.window, Flag_Error_Warning,
              "    " STYLE_BOLD STYLE_RED "WARNING:" STYLE_NORMAL " Image Instance UID too long! (" STYLE_BLUE "%zu" STYLE_BLACK " > 64 bytes)", n);
    return nullptr;
  }
  return DICOM_Attribute_Add(c.window, c.root, c.list, c.entry->group, c.element, DICOM_VR_UI, 1, uid);
}

// Loads the shared code state, writes one item, then resets the state. The members 0x0100, 0x0102
// and 0x0104 of group 0008 read that state while the item is being built, so the reset must come
// last. If the lookup fails, no sequence is opened.
DICOM_List* Group_Code_Sequence(const Group_Ctx& c, Code_Seq* code, const char* file) {
  if (!DICOM_Macro_CodeSequence_Set(c.window, code, file)) return nullptr;
  DICOM_List* head = Group_Sequence(c, 1);
  DICOM_Macro_Code_Sequence_Reset();
  return head;
}

// Copies before freeing, so a failed allocation leaves the field untouched. The field must be null
// or own heap memory, because the old text is passed to free.
bool Group_Replace_Text(char** field, const char* text, const char* source, const char* var) {
  char* copy = strdup(text);
  if (copy == nullptr) {
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in strdup (var=%s)", __LINE__, source, var);
    return false;
  }
  std::free(*field);
  *field = copy;
  return true;
}

const char* Group_SOP_Class(const Kest_Image* ima) {
  // Slices and times count alike: one slice at 20 times is multi-frame and selects the enhanced or
  // multi-frame class for CT, MR and US. The other modalities use one class for both cases.
  const bool multi = static_cast<int>(ima->res_z) * ima->res_t >= 2;
  switch (ima->modality) {
    case 0x4352: return "1.2.840.10008.5.1.4.1.1.1";                                    // CR
    case Kest_Modality_CT: return multi ? "1.2.840.10008.5.1.4.1.1.2.1" : "1.2.840.10008.5.1.4.1.1.2";
    case 0x4D47: return "1.2.840.10008.5.1.4.1.1.1.2";                                  // MG
    case Kest_Modality_MR: return multi ? "1.2.840.10008.5.1.4.1.1.4.1" : "1.2.840.10008.5.1.4.1.1.4";
    case Kest_Modality_NM: return "1.2.840.10008.5.1.4.1.1.20";
    case 0x4F50: return "1.2.840.10008.5.1.4.1.1.77.1.5.1";                             // OP
    case 0x4F54: case 0x5343: return "1.2.840.10008.5.1.4.1.1.7";                        // OT, SC
    case 0x5048: return "1.2.840.10008.5.1.4.1.1.77.1.4";                                // photography
    case 0x5054: return "1.2.840.10008.5.1.4.1.1.128";                                   // PT
    case 0x5246: return "1.2.840.10008.5.1.4.1.1.12.2";                                  // RF
    case Kest_Modality_US: return multi ? "1.2.840.10008.5.1.4.1.1.3.1" : "1.2.840.10008.5.1.4.1.1.6.1";
    case 0x5841: return "1.2.840.10008.5.1.4.1.1.12.1";                                  // XA
    // A modality without a class gives null; the writer of element 0x0016 in group 0008 reports
    // it.
    default: return nullptr;
  }
}
