// The post-processing steps of an export list: lists from module-table
// flags, the cleaning of lists, deletions and the final check that every
// value fits its VR.
#include <cstring>
#include <string>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/messages.h"

namespace {

// Attributes whose value, read from a source file, describes that file's
// encoding of the pixels; the export computes them again.
bool Describes_Source_Encoding(const DICOM_List* n) {
  // Group 0002 (file meta information) and element 0000 (group length) describe one encoded file,
  // so values read from a source would not match the bytes written later.
  if (n->group == 0x0002 || n->element == 0x0000) return true;
  if (n->group == 0x7FE0 || n->group == 0xFFFC || n->group == 0xFFFE) return true;
  if (n->group != 0x0028) return false;
  // Within group 0028 just the listed elements are refused. Others, such as Pixel Spacing
  // (0028,0030) or the window centre (0028,1050), give false and stay in the list.
  switch (n->element) {
    case 0x0002: case 0x0004: case 0x0006: case 0x0008: case 0x0009: case 0x0010: case 0x0011:
    case 0x0100: case 0x0101: case 0x0102: case 0x0103: case 0x0106: case 0x0107: case 0x0120:
    case 0x1052: case 0x1053: case 0x1054:
      return true;
    default:
      return false;
  }
}

// Longest value of a text VR in characters (0: no limit checked here).
std::size_t Max_Length(uint16_t vr) {
  switch (vr) {
    case DICOM_VR_AE: case DICOM_VR_CS: case DICOM_VR_DS: case DICOM_VR_SH: case DICOM_VR_TM:
      return 16;
    case DICOM_VR_AS: return 4;
    case DICOM_VR_DA: return 8;
    case DICOM_VR_DT: return 26;
    case DICOM_VR_IS: return 12;
    case DICOM_VR_LO: case DICOM_VR_UI: case DICOM_VR_PN: return 64;
    case DICOM_VR_ST: return 1024;
    case DICOM_VR_LT: return 10240;
    // A VR without a case here gets 0, which makes Check_List skip the cutting step for it.
    default: return 0;
  }
}

// Cuts each value (each '=' group of a name) to `max` characters. True when cut.
bool Cut_Values(std::string& text, uint16_t vr, std::size_t max) {
  // ST and LT hold a single value in which a backslash is ordinary text, so the limit applies to
  // the whole text instead of to each part.
  const bool single = vr == DICOM_VR_ST || vr == DICOM_VR_LT;
  const char sep = '\\';
  std::string out;
  bool cut = false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = single ? std::string::npos : text.find(sep, start);
    std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (vr == DICOM_VR_PN) {
      std::string groups;
      std::size_t gs = 0;
      while (true) {
        // Empty groups are kept with their '=' signs, so "A==B" comes out unchanged and each group
        // keeps its position.
        const std::size_t ge = value.find('=', gs);
        std::string g = value.substr(gs, ge == std::string::npos ? std::string::npos : ge - gs);
        if (g.size() > max) {
          g.resize(max);
          cut = true;
        }
        groups += g;
        if (ge == std::string::npos) break;
        groups += '=';
        gs = ge + 1;
      }
      value = groups;
    } else if (value.size() > max) {
      // The cut can leave a blank at the end, which is then dropped: a 20-character SH value whose
      // 16th character is a space ends up with 15 characters.
      value.resize(max);
      while (!value.empty() && value.back() == ' ' && vr != DICOM_VR_UI) value.pop_back();
      cut = true;
    }
    out += value;
    // The separator is added back only when another value follows, so the number of values stays
    // the same, empty ones included.
    if (end == std::string::npos) break;
    out += sep;
    start = end + 1;
  }
  text = out;
  return cut;
}

// Strips the trailing spaces and NULs that pad a value to even length, so that padding neither
// counts towards a limit nor spoils a UID. A node without data, or with length -1, gives an empty
// string.
std::string Value_Text(const DICOM_List* n) {
  if (n->data == nullptr || n->length <= 0) return std::string();
  std::string t(reinterpret_cast<const char*>(n->data), static_cast<std::size_t>(n->length));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// Walks the list through the address of each link, so the head can be removed like any other node.
// The result adds one for each cut and one for each removal, nested items included.
int Check_List(Message_Owner window, DICOM_List** list, int depth) {
  int changed = 0;
  for (DICOM_List** link = list; *link;) {
    DICOM_List* n = *link;
    const uint16_t vr = DICOM_VR_Effective(n);
    bool remove = false;
    if (vr == DICOM_VR_UI && n->data && n->length > 0) {
      const std::string uid = Value_Text(n);
      std::size_t start = 0;
      bool ok = true;
      while (true) {
        const std::size_t end = uid.find('\\', start);
        // One invalid UID condemns the whole attribute: for "1.2\x" the second part fails, and the
        // node is removed together with the valid "1.2".
        if (!DICOM_UID_Is_Valid(uid.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str()))
          ok = false;
        if (end == std::string::npos) break;
        start = end + 1;
      }
      if (!ok) {
        Error_Fct(window, Flag_Error_Warning, dicom_texts::Not_A_Valid_UID, n->group, n->element, uid.c_str());
        remove = true;
      }
    } else if (const std::size_t max = Max_Length(vr); max && n->data && n->length > 0) {
      std::string text = Value_Text(n);
      if (Cut_Values(text, vr, max)) {
        Error_Fct(window, Flag_Error_Warning, dicom_texts::Value_Longer_Than_Characters_Cut, n->group, n->element, max);
        // DICOM values have even length. A 16-character value that lost one trailing blank in the
        // cut has 15 characters and is padded back to 16.
        if (text.size() % 2) text.push_back(' ');
        if (!Dicom_Set_Value(n, text.data(), text.size())) remove = true;
        DICOM_Value_Count(n);
        ++changed;
      }
    }
    // Explicit VR encoding gives the short VRs a 16-bit length field, and 0xFFFE (65534) is the
    // largest even length it can hold. The undefined length -1 is left alone by the test for a
    // positive length.
    if (!remove && n->length > 0 && !Dicom_VR_Long(vr) && n->length > 0xFFFE) {
      Error_Fct(window, Flag_Error_Warning,
                dicom_texts::Value_Of_Bytes_Too_Long_For,
                n->group, n->element, n->length, DICOM_VR_Str(vr));
      remove = true;
    }
    if (remove) {
      *link = n->next;
      // The node is already unlinked; clearing its next pointer detaches it from the rest of the
      // list before it is freed. The loop then continues without advancing, because *link already
      // names the following node.
      n->next = nullptr;
      Dicom_Node_Free(n);
      ++changed;
      continue;
    }
    // Each item is a list of its own whose head may be removed, hence the address of the item's
    // pointer. The depth test bounds the recursion on deeply nested sequences.
    if (depth < DICOM_Seq_Depth_Max && DICOM_Is_Sequence(n))
      for (uint32_t i = 0; i < n->nb_items && n->items; ++i) changed += Check_List(window, &n->items[i], depth + 1);
    link = &n->next;
  }
  return changed;
}

}  // namespace

// Builds a new list and leaves the table untouched. If a node cannot be created or filled, the
// loop ends and the nodes built so far are returned.
DICOM_List* DICOM_Postproc_Step_1(Message_Owner window, DICOM_Root* root, const DICOM_List* table,
                                  uint16_t mask) {
  (void)window;
  (void)root;
  DICOM_List* out = nullptr;
  for (const DICOM_List* e = table; e; e = e->next) {
    // One common bit is enough: a mask with several bits selects the entries of all those flags
    // together.
    if ((e->flag & mask) == 0) continue;
    DICOM_List* n = DICOM_Attribute_New(e->group, e->element);
    if (n == nullptr) break;
    n->mode = 8;
    n->flag = DICOM_Flag_Added;
    n->vr = e->vr;
    n->vr_dict = e->vr_dict;
    n->dict = e->dict;
    std::memcpy(n->type, e->type, sizeof n->type);
    // With the delete bit in the mask the values are left out, as DICOM_Postproc_Step_4 reads only
    // group and element from its delete list.
    if (e->data && e->length > 0 && !(mask & DICOM_Module_Flag_Delete)) {
      if (!Dicom_Set_Value(n, e->data, static_cast<std::size_t>(e->length))) {
        // The node has not been appended yet, so nothing else would release it.
        Dicom_Node_Free(n);
        break;
      }
    }
    // As 32 bits, -1 is 0xFFFFFFFF, the DICOM undefined length used for sequences that end with a
    // delimiter.
    if (DICOM_Is_Sequence(n)) n->length = -1;
    DICOM_Value_Count(n);
    Dicom_Append(&out, n);
  }
  return out;
}

// Removes nodes from the top level of the list in place and returns how many went; items inside
// sequences are not visited.
int DICOM_Postproc_Step_2(Message_Owner window, DICOM_Root* root, DICOM_List** list, int code) {
  (void)window;
  (void)root;
  (void)code;
  if (list == nullptr) return 0;
  int dropped = 0;
  for (DICOM_List** link = list; *link;) {
    DICOM_List* n = *link;
    const bool read = (n->flag & DICOM_Flag_Read) != 0;
    // Group lengths, delimiters and values that were not loaded go whatever their origin. The
    // encoding attributes go only when they were read from a source: Rows (0028,0010) with
    // DICOM_Flag_Read is dropped, while Rows set by the export without that flag stays.
    const bool drop = n->element == 0x0000 || n->group == 0xFFFE || (n->flag & DICOM_Flag_Not_Loaded) ||
                      (read && Describes_Source_Encoding(n));
    if (drop) {
      *link = n->next;
      n->next = nullptr;
      Dicom_Node_Free(n);
      ++dropped;
      continue;
    }
    link = &n->next;
  }
  return dropped;
}

int DICOM_Postproc_Step_4(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                          const DICOM_List* delete_list) {
  (void)window;
  int deleted = 0;
  // Values in the delete list play no part. The result is the sum of what the single deletions
  // report, so an entry may add more or less than one.
  for (const DICOM_List* d = delete_list; d; d = d->next)
    deleted += DICOM_Attribute_Delete(root, list, d->group, d->element);
  return deleted;
}

// Starts the recursive check at depth 0 and returns its count of changes, which is 0 when nothing
// was cut or removed.
int DICOM_Postproc_Step_5(Message_Owner window, DICOM_Root* root, DICOM_List** list) {
  (void)root;
  if (list == nullptr) return 0;
  return Check_List(window, list, 0);
}
