// The actions of the conversion rules: assignment, DELETE, SWAP and the
// messages AUDIT, REPORT, WARNING and ERROR.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules_eval.h"
#include "imgconv/core/rules_texts.h"
#include "imgconv/core/rules_tokens.h"
#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/messages.h"

namespace {

// The table scan ends at DICOM_Delete_Tags_Max rows or at the first row whose group is 0, so a row
// placed after such a row is not seen.
bool Tag_Is_Recomputed(uint16_t group, uint16_t element) {
  for (int i = 0; i < DICOM_Delete_Tags_Max && DICOM_Delete_Tags[i][0] != 0; ++i)
    if (DICOM_Delete_Tags[i][0] == group && DICOM_Delete_Tags[i][1] == element) return true;
  return false;
}

void Warn(Message_Owner window, int line, const char* what) {
  // The message text goes through "%s", so a percent sign inside a rule token is printed and not
  // read as a format.
  Error_Fct(window, Flag_Error_Warning, RULES_WARNING "%s, line:" STYLE_BLUE "%d", what, line);
}

void Warn_Unlocated(Message_Owner window, int line, const char* token) {
  Error_Fct(window, Flag_Error_Warning, RULES_WARNING "Unable to locate rule variable:" STYLE_BLUE "%s" STYLE_BLACK " line:" STYLE_BLUE "%d", token,
            line);
}

// Appends without going beyond Rules_Message_Max characters.
void Append(std::string* out, const char* text) {
  // The size test comes first, so the subtraction below cannot wrap. With 1020 characters already
  // held, a text of 10 adds only its first 3.
  if (text == nullptr || out->size() >= Rules_Message_Max) return;
  out->append(text, strnlen(text, Rules_Message_Max - out->size()));
}

// The texts of the value tokens side by side.
std::string Join(Message_Owner window, const Rule_Action* action, int first, Kest_Image* image, int dicom_form) {
  std::string out;
  // A token that cannot be located is reported and skipped, and the remaining ones are still
  // joined. With no value tokens the result is the empty string.
  for (int i = first; i < action->nb_arg; ++i) {
    int kind = 0;
    void* value = Rules_Locate_Variable(window, action->arg[i], image, &kind);
    if (value == nullptr) {
      Warn_Unlocated(window, action->line, action->arg[i]);
      continue;
    }
    // The text is copied into out at once, because Rules_Value_Text may return a slot of the
    // thread's ring, which later calls reuse. An unset text comes back as NULL and adds nothing.
    Append(&out, Rules_Value_Text(kind, value, dicom_form));
  }
  return out;
}

// After a text of the record changed in place: a part of a person name
// needs its name rebuilt.
void Text_Changed(Kest_Image* image, char** text) {
  // The owner is looked up by the address of the text's slot, not by its characters, so callers
  // must pass the record's own char** and not a copy of the pointer.
  if (Kestrovane_Name* name = Rules_Record_Name_Of(image, text)) (void)Name_Refresh(name);
}

// A value truncated to a 64-bit integer, held within its range.
int64_t Truncate_64(double v) {
  // Converting NaN or an out-of-range double to an integer is undefined in C++, hence the tests
  // before the cast. The limit 9.2e18 lies just under 2^63 (about 9.223e18). Inside it the
  // fraction is dropped towards zero: -2.7 gives -2.
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Size of the kinds that Delete and Swap treat as raw bytes; 0 means the kind needs its own
// handling or has none. Swap keeps its temporary in 4 bytes, so a wider kind added here needs a
// larger buffer there.
std::size_t Kind_Width(int kind) {
  switch (kind) {
    case RV_CHAR:
    case RV_UCHAR: return 1;
    case RV_SHORT:
    case RV_USHORT:
    case RV_FORMAT:
    case RV_IMAGE_TYPE:
    case RV_MODALITY: return 2;
    case RV_INT:
    case RV_UINT:
    case RV_HEX:
    case RV_FLOAT: return 4;
    default: return 0;
  }
}

// The value is cut to the low bits of the target and not clamped: for RV_UCHAR, 300 is stored as
// 44 and -1 as 255. RV_CHAR is absent because Assign stores a character from the joined text.
void Store_Integer(int kind, void* target, int64_t v) {
  switch (kind) {
    case RV_UCHAR: *static_cast<uint8_t*>(target) = static_cast<uint8_t>(v); break;
    case RV_SHORT: *static_cast<int16_t*>(target) = static_cast<int16_t>(v); break;
    case RV_USHORT: *static_cast<uint16_t*>(target) = static_cast<uint16_t>(v); break;
    case RV_FORMAT: Rules_Id_Set(kind, target, static_cast<uint16_t>(v)); break;
    case RV_INT: *static_cast<int32_t*>(target) = static_cast<int32_t>(v); break;
    case RV_UINT:
    case RV_HEX: *static_cast<uint32_t*>(target) = static_cast<uint32_t>(v); break;
    default: break;
  }
}

// The first token names the target and the others give the value. Texts, numbers and tags are
// finished inside the switch; names, dates, times, image types and modalities leave it by break
// and share the code after it. Most problems are reported and still return 1, so the rule goes on;
// 0 is kept for a failed store or copy.
int Assign(Message_Owner window, const Rule_Action* action, Kest_Image* image) {
  const int line = action->line;
  if (action->nb_arg < 1) return 1;
  int kind = 0;
  void* target = Rules_Locate_Variable(window, action->arg[0], image, &kind);
  if (target == nullptr) {
    // The buffer bounds the message: snprintf cuts a very long token instead of overrunning it.
    char what[Rules_Message_Max + 1];
    std::snprintf(what, sizeof what, "Unrecognized variable (%s)", action->arg[0]);
    Warn(window, line, what);
    return 1;
  }
  switch (kind) {
    case RV_STRING: {
      // The value is joined into a separate string before the store, so the target may also appear
      // among its own sources, as when a text is extended with a suffix.
      const std::string joined = Join(window, action, 1, image, 0);
      const int ok = Rules_Text_Store(static_cast<char**>(target), joined.c_str());
      // Must follow the store, since the name is rebuilt from the new part.
      Text_Changed(image, static_cast<char**>(target));
      return ok;
    }
    case RV_CHAR: {
      // Only the first character of the joined text is kept; an empty one gives the zero
      // character.
      const std::string joined = Join(window, action, 1, image, 0);
      *static_cast<char*>(target) = joined.empty() ? '\0' : joined[0];
      return 1;
    }
    case RV_UCHAR:
    case RV_SHORT:
    case RV_USHORT:
    case RV_FORMAT:
    case RV_INT:
    case RV_UINT:
    case RV_HEX: {
      // The tokens after the target form one expression. Its double result holds each 32-bit
      // integer exactly, so nothing is lost before Truncate_64.
      const double v = Rules_Expr_Eval(window, line, action->nb_arg - 1, action->arg + 1, image, nullptr);
      Store_Integer(kind, target, Truncate_64(v));
      return 1;
    }
    case RV_FLOAT:
      *static_cast<float*>(target) =
          static_cast<float>(Rules_Expr_Eval(window, line, action->nb_arg - 1, action->arg + 1, image, nullptr));
      return 1;
    case RV_NAME:
    case RV_DATE:
    case RV_TIME:
    case RV_IMAGE_TYPE:
    case RV_MODALITY: break;
    case RV_TAG: {
      auto* node = static_cast<DICOM_List*>(target);
      // Tags take the DICOM form of the values (last argument 1), where texts and characters take
      // the plain form.
      const std::string joined = Join(window, action, 1, image, 1);
      // This only warns; the value is still written to the node below.
      if (Tag_Is_Recomputed(node->group, node->element)) {
        Error_Fct(window, Flag_Error_Warning,
                  RULES_WARNING "You are assigning a value to tag " STYLE_BLUE "(%04X,%04X)" STYLE_BLACK " at line:" STYLE_BLUE "%d", node->group,
                  node->element, line);
        Error_Fct(window, Flag_Error_Warning, "\t\t\t" STYLE_BOLD STYLE_BLACK "This tag will be recomputed by the program.  Your value will be lost.");
        Error_Fct(window, Flag_Error_Warning, "\t\t\t" STYLE_BOLD STYLE_BLACK "Use one of the other variables instead of the DICOM tag.");
      }
      (void)DICOM_Module_Read_Value(window, node, joined.c_str());
      return 1;
    }
    default: Rules_Syntax_Error(window, line); return 1;
  }

  // Records and ids: the first value token that names something.
  int vkind = 0;
  void* value = nullptr;
  // The search stops at the first token that can be located, and later tokens are ignored. Those
  // that fail before it are each reported.
  for (int i = 1; i < action->nb_arg && value == nullptr; ++i) {
    value = Rules_Locate_Variable(window, action->arg[i], image, &vkind);
    if (value == nullptr) Warn_Unlocated(window, line, action->arg[i]);
  }
  if (value == nullptr) {
    Warn(window, line, "Argument mismatch");
    return 1;
  }
  // The text is copied first: it may be a part of the very record assigned.
  const std::string text = (vkind == RV_STRING && *static_cast<char**>(value)) ? *static_cast<char**>(value) : "";
  // An unset text still counts as text here, with "" as its value, so it goes through the parsing
  // branches and gives no mismatch.
  const bool is_text = vkind == RV_STRING;
  if (kind == RV_NAME) {
    auto* name = static_cast<Kestrovane_Name*>(target);
    if (vkind == RV_NAME) {
      // Assigning a name to itself skips the copy and counts as done.
      if (value != target && !Name_Copy(name, static_cast<const Kestrovane_Name*>(value))) return 0;
    } else if (is_text) {
      // The old name is released before the new one is built. This works even when the source was
      // a part of this name, because text already holds its own copy.
      Name_Free(name);
      (void)Make_Kest_Name_From_Str(name, text.c_str(), Name_Mode_Auto);
    } else {
      Warn(window, line, "Argument mismatch");
    }
  } else if (kind == RV_DATE) {
    // A date is copied from another date or parsed from a text; a number or another kind of record
    // is a mismatch and leaves the target unchanged.
    auto* date = static_cast<Kestrovane_Date*>(target);
    if (vkind == RV_DATE) {
      Date_Copy(date, static_cast<const Kestrovane_Date*>(value));
    } else if (is_text) {
      Make_Kest_Date(date, text.c_str(), "yyyymmdd");
      (void)Kest_Date_Postproc(date, 1);
    } else {
      Warn(window, line, "Argument mismatch");
    }
  } else if (kind == RV_TIME) {
    auto* time = static_cast<Kestrovane_Time*>(target);
    if (vkind == RV_TIME) {
      Time_Copy(time, static_cast<const Kestrovane_Time*>(value));
    } else if (is_text) {
      Make_Kest_Time(time, text.c_str(), "hh:mm:ss");
      (void)Kest_Time_Postproc(time);
    } else {
      Warn(window, line, "Argument mismatch");
    }
  } else {
    // Ids are copied only between equal kinds, so a modality cannot be assigned to an image type.
    // A text is translated by the lookup of the target's kind.
    if (vkind == kind) {
      Rules_Id_Set(kind, target, Rules_Id_Get(vkind, value));
    } else if (is_text) {
      Rules_Id_Set(kind, target,
                   kind == RV_IMAGE_TYPE ? Kest_Image_From_Image_Type_Str(text.c_str())
                                         : Kest_Image_From_Modality_Str(text.c_str()));
    } else {
      Warn(window, line, "Argument mismatch");
    }
  }
  return 1;
}

// Shared lookup of Delete and Swap. A missing argument is reported with an empty name, and *kind
// then keeps the caller's initial value. On NULL the warnings have already been given, so callers
// just return.
void* Locate_Argument(Message_Owner window, const Rule_Action* action, int i, Kest_Image* image, int* kind) {
  void* value = i < action->nb_arg ? Rules_Locate_Variable(window, action->arg[i], image, kind) : nullptr;
  if (value == nullptr) {
    Warn_Unlocated(window, action->line, i < action->nb_arg ? action->arg[i] : "");
    Rules_Syntax_Error(window, action->line);
  }
  return value;
}

// Clears the variable in the way its kind requires: texts are unset, records are released,
// attributes are taken out of the record's list and plain values become zero bytes. It returns 1
// in each case, so a failed DELETE does not stop the rule.
int Delete(Message_Owner window, const Rule_Action* action, Kest_Image* image) {
  int kind = 0;
  void* target = Locate_Argument(window, action, 0, image, &kind);
  if (target == nullptr) return 1;
  switch (kind) {
    case RV_STRING:
      (void)Rules_Text_Store(static_cast<char**>(target), nullptr);
      // Clearing a part of a person name also changes the whole name, so it is rebuilt here as
      // after an assignment.
      Text_Changed(image, static_cast<char**>(target));
      break;
    case RV_NAME: Name_Free(static_cast<Kestrovane_Name*>(target)); break;
    case RV_DATE: Date_Free(static_cast<Kestrovane_Date*>(target)); break;
    case RV_TIME: Time_Free(static_cast<Kestrovane_Time*>(target)); break;
    case RV_TAG: {
      auto* node = static_cast<DICOM_List*>(target);
      // The deletion works by tag number on the image's list, not through node, so the two numbers
      // are read out first.
      const uint16_t group = node->group;
      const uint16_t element = node->element;
      DICOM_Root root;
      DICOM_Attribute_Sequence_Reset(window, &root);
      (void)DICOM_Attribute_Delete(&root, &image->DICOM_list, group, element);
      break;
    }
    default:
      if (const std::size_t width = Kind_Width(kind)) {
        std::memset(target, 0, width);  // 0.0f is all zero bits too
      } else {
        Rules_Syntax_Error(window, action->line);
      }
  }
  return 1;
}

// Returns a std::string because the attribute's text may lie in the local buffer, which ends with
// this call. An attribute without text gives "".
std::string Tag_Text(const DICOM_List* node) {
  char text[Rules_Message_Max + 1];
  const char* t = DICOM_Attribute_Stool_Data(node, text, sizeof text);
  return t ? t : "";
}

// Both sides must have the same kind; nothing is converted. Either the stored pointers, the
// records or the bytes change places, or both contents are copied out before the first write.
int Swap(Message_Owner window, const Rule_Action* action, Kest_Image* image) {
  int kind_a = 0;
  int kind_b = 0;
  // Both arguments are looked up before either is tested, so a rule with two bad names gets both
  // reported.
  void* a = Locate_Argument(window, action, 0, image, &kind_a);
  void* b = Locate_Argument(window, action, 1, image, &kind_b);
  if (a == nullptr || b == nullptr) return 1;
  if (kind_a != kind_b) {
    Warn(window, action->line, "Argument mismatch");
    return 0;
  }
  switch (kind_a) {
    case RV_STRING: {
      auto** ta = static_cast<char**>(a);
      auto** tb = static_cast<char**>(b);
      // Rules_Fixed_Text_Size is non-zero for a text held in a fixed buffer. One such side is
      // enough to rule out exchanging the pointers.
      if (Rules_Fixed_Text_Size(ta) || Rules_Fixed_Text_Size(tb)) {
        // A fixed buffer keeps its place: the texts are exchanged by copy.
        const bool set_a = *ta != nullptr;
        // The flags keep an unset text apart from an empty one: an unset side is passed on as
        // NULL, not as "".
        const bool set_b = *tb != nullptr;
        const std::string copy_a = set_a ? *ta : "";
        const std::string copy_b = set_b ? *tb : "";
        int ok = Rules_Text_Store(ta, set_b ? copy_b.c_str() : nullptr);
        // The &= makes the second store run even if the first one failed.
        ok &= Rules_Text_Store(tb, set_a ? copy_a.c_str() : nullptr);
        if (!ok) return 0;
      } else {
        // Exchanging the pointers also exchanges ownership of the texts, so nothing is allocated
        // or released.
        char* t = *ta;
        *ta = *tb;
        *tb = t;
      }
      // Both sides are refreshed only after both texts are in place, as they may be two parts of
      // the same name.
      Text_Changed(image, ta);
      Text_Changed(image, tb);
      return 1;
    }
    case RV_NAME: Name_Swap(static_cast<Kestrovane_Name*>(a), static_cast<Kestrovane_Name*>(b)); return 1;
    case RV_DATE: Date_Swap(static_cast<Kestrovane_Date*>(a), static_cast<Kestrovane_Date*>(b)); return 1;
    case RV_TIME: Time_Swap(static_cast<Kestrovane_Time*>(a), static_cast<Kestrovane_Time*>(b)); return 1;
    case RV_TAG: {
      auto* na = static_cast<DICOM_List*>(a);
      auto* nb = static_cast<DICOM_List*>(b);
      // Both texts are taken before either node is written; otherwise the second write would put
      // back the first node's new value.
      const std::string text_a = Tag_Text(na);
      const std::string text_b = Tag_Text(nb);
      (void)DICOM_Module_Read_Value(window, na, text_b.c_str());
      (void)DICOM_Module_Read_Value(window, nb, text_a.c_str());
      return 1;
    }
    default: {
      const std::size_t width = Kind_Width(kind_a);
      if (width == 0) {
        Rules_Syntax_Error(window, action->line);
        return 1;
      }
      // Four bytes suffice because Kind_Width returns at most 4. memmove allows for a and b being
      // the same variable.
      unsigned char t[4];
      std::memcpy(t, a, width);
      std::memmove(a, b, width);
      std::memcpy(b, t, width);
      return 1;
    }
  }
}

// Builds one line from the tokens and sends it at the level of the action kind. An ERROR returns
// -1, which makes Rules_Apply_Rule stop.
int Message(Message_Owner window, const Rule_Action* action, Kest_Image* image) {
  const bool is_error = action->kind == Rule_Action_Error;
  // Shown once per file, for its first header; an ERROR still rejects the
  // later headers, or a rule meant to refuse the data would let them through.
  if (Rule_Messages_Done) return is_error ? -1 : 1;
  // The prefix is part of msg, so it counts towards the Rules_Message_Max limit that Append keeps.
  std::string msg;
  if (action->kind == Rule_Action_Warning) msg = RULES_WARNING;
  if (is_error) msg = RULES_ERROR;
  for (int i = 0; i < action->nb_arg; ++i) {
    const char* token = action->arg[i];
    std::string inside;
    // A grouped token is an expression: its inside is split into arguments, evaluated and printed
    // as a number. Other tokens are looked up as variables.
    if (Rules_Group_Inside(token, &inside)) {
      char** argv = nullptr;
      const int argc = Rules_Split_Args(inside.c_str(), &argv);
      if (argc < 0) return 0;
      int kind = 0;
      const double v = Rules_Expr_Eval(window, action->line, argc, argv, image, &kind);
      // The arguments belong to this call and are no longer needed once the value is computed.
      Rules_Free_Args(argc, argv);
      char number[64];
      // The format follows the largest operand kind: a float result of 2.5 prints as 2.5000.
      // RV_UINT has its own case so that 4294967295 does not print as -1.
      if (kind == RV_FLOAT)
        std::snprintf(number, sizeof number, "%.4f", v);
      else if (kind == RV_UINT)
        std::snprintf(number, sizeof number, "%u", static_cast<uint32_t>(Truncate_64(v)));
      else
        std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(Truncate_64(v)));
      Append(&msg, number);
      continue;
    }
    int kind = 0;
    void* value = Rules_Locate_Variable(window, token, image, &kind);
    const char* text = value ? Rules_Value_Text(kind, value, 0) : nullptr;
    // A variable that cannot be located and one without a text both show as "(undefined)", so the
    // message is still sent.
    Append(&msg, text ? text : "(undefined)");
  }
  int level = Flag_Error_Warning;
  if (action->kind == Rule_Action_Audit) level = Level_Audit;
  if (action->kind == Rule_Action_Report) level = Flag_Error_Report;
  // The finished message is passed as an argument, not as the format, because it may contain
  // percent signs from the image data.
  Error_Fct(window, level, "%s", msg.c_str());
  return is_error ? -1 : 1;
}

}  // namespace

// Entry point for all action kinds. An unknown kind gives a syntax warning and returns 1, so the
// actions after it still run.
int Rules_Action_Exec(Message_Owner window, const Rule_Action* action, Kest_Image* image) {
  if (action == nullptr) return 1;
  switch (action->kind) {
    case Rule_Action_Assign: return Assign(window, action, image);
    case Rule_Action_Delete: return Delete(window, action, image);
    case Rule_Action_Swap: return Swap(window, action, image);
    case Rule_Action_Audit:
    case Rule_Action_Report:
    case Rule_Action_Warning:
    case Rule_Action_Error: return Message(window, action, image);
    default: Rules_Syntax_Error(window, action->line); return 1;
  }
}
