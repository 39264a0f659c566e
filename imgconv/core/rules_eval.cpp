// Applying the rule tree to a record, and evaluating conditions.
#include "imgconv/core/rules_eval.h"

#include <cmath>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules_texts.h"
#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/messages.h"

// Per thread, not a cache (rules.h).
thread_local uint8_t Rule_Messages_Done = 0;

namespace {

// Room for the value text of a DICOM attribute operand.
constexpr std::size_t Tag_Text_Size = 1024;

// One operand of a condition node. Texts of attribute operands and
// sub-results live here, so they belong to this evaluation alone.
struct Operand {
  // Points to the variable, or to result or text of this same object. An Operand must therefore
  // not be copied or moved once located, which is why it is passed by reference or pointer.
  void* addr = nullptr;
  int kind = 0;
  // Value of a nested condition; addr points here when kind is RV_RESULT.
  int result = 0;
  char* text = nullptr;  // the text an RV_STRING operand made from an attribute points to
  std::string tag_text;
};

// A null token means that the operand is a nested condition, which is evaluated at once through
// Rules_Condition_Eval. Otherwise the token is looked up as a variable; false means that it was
// not found and has been reported.
bool Locate_Operand(Message_Owner window, int line, const char* token, const Rule_Cond* sub, Kest_Image* image,
                    Operand* o) {
  if (token == nullptr) {
    o->result = Rules_Condition_Eval(window, sub, image);
    o->kind = RV_RESULT;
    o->addr = &o->result;
    return true;
  }
  o->addr = Rules_Locate_Variable(window, token, image, &o->kind);
  if (o->addr == nullptr) {
    Error_Fct(window, Flag_Error_Warning, RULES_WARNING "Rules file line " STYLE_BLUE "%d" STYLE_BLACK ": Unable to locate variable:" STYLE_BLUE "%s",
              line, token);
    return false;
  }
  return true;
}

// An attribute operand becomes the text of its value (unset when it has none).
void Tag_To_Text(Operand* o) {
  if (o->kind != RV_TAG) return;
  // tag_text serves as a plain buffer, so its size() stays 1024 whatever the length of the text.
  // Only text tells whether there is a value.
  o->tag_text.assign(Tag_Text_Size, '\0');
  o->text = DICOM_Attribute_Stool_Data(static_cast<const DICOM_List*>(o->addr), o->tag_text.data(), Tag_Text_Size);
  o->kind = RV_STRING;
  // Like other RV_STRING operands, addr points to a char*, not to the characters. An attribute
  // without a value thus has a valid addr and a null text.
  o->addr = &o->text;
}

bool Is_Id_Kind(int kind) { return kind == RV_FORMAT || kind == RV_IMAGE_TYPE || kind == RV_MODALITY; }

// RV_RESULT is left out on purpose of the callers' tests: a nested condition that gives 0 does not
// count as the number 0 that stands for "unset".
bool Is_Number_Kind(int kind) { return kind == RV_INT || kind == RV_UINT || kind == RV_HEX; }

// Reads 32 bits, so it is valid only for RV_RESULT, RV_INT, RV_UINT and RV_HEX. An RV_INT of -1
// reads as 0xFFFFFFFF.
uint32_t Number_Bits(const Operand& o) { return *static_cast<const uint32_t*>(o.addr); }

const char* Text_Of(const Operand& o) { return *static_cast<char* const*>(o.addr); }

// Truth of an operand without an operator: numbers are true when non-zero, while texts, floats and
// records are true when set.
int Single_Operand(Message_Owner window, int line, const Operand& o) {
  switch (o.kind) {
    case RV_RESULT:
    case RV_INT:
    case RV_UINT:
    case RV_HEX: return static_cast<int>(Number_Bits(o));
    case RV_STRING: return Text_Of(o) != nullptr;
    // This asks whether the float is set, not whether it is non-zero: values from Kest_Unset
    // upwards count as unset.
    case RV_FLOAT: return *static_cast<const float*>(o.addr) < Kest_Unset;
    case RV_NAME:
    case RV_DATE:
    // The first byte of these three records is read as their set flag, so that field must stay
    // first in each structure.
    case RV_TIME: return *static_cast<const uint8_t*>(o.addr) != 0;
    // A located attribute is true even with an empty value, since Tag_To_Text does not run for
    // single operands.
    case RV_TAG: return 1;
    default:
      Error_Fct(window, Flag_Error_Warning, RULES_WARNING "Rules file line " STYLE_BLUE "%d" STYLE_BLACK ": type=%d is unsuported!", line,
                o.kind);
      Rules_Syntax_Error(window, line);
      return 0;
  }
}

// Brings the other operand to a 16-bit id and compares for equality only. As equality is
// symmetric, the caller may pass the sides in either order without Mirror.
int Id_Compare(Message_Owner window, int line, const char* op, int id_kind, const Operand& id_side,
               const Operand& other) {
  const uint16_t id = Rules_Id_Get(id_kind, id_side.addr);
  uint16_t value = 0;
  if (other.kind == RV_STRING) {
    // An unset text leaves value at 0, so it equals only an id of 0.
    const char* text = Text_Of(other);
    if (text) {
      value = id_kind == RV_FORMAT       ? Image_Format_Number(Kest_Image_From_Format_Str(text))
              : id_kind == RV_IMAGE_TYPE ? Kest_Image_From_Image_Type_Str(text)
                                         : Kest_Image_From_Modality_Str(text);
    }
  } else if (Is_Number_Kind(other.kind)) {
    // Only the low 16 bits of a number take part: 65537 compares as 1.
    value = static_cast<uint16_t>(Number_Bits(other) & 0xFFFF);
  } else if (Is_Id_Kind(other.kind)) {
    value = Rules_Id_Get(other.kind, other.addr);
  } else {
    Rules_Syntax_Error(window, line);
    return 0;
  }
  if (std::strcmp(op, "==") == 0) return id == value;
  if (std::strcmp(op, "!=") == 0) return id != value;
  Rules_Syntax_Error(window, line);
  return 0;
}

// The left operand is the text; "==" is a containment test.
int Text_Compare(Message_Owner window, int line, const char* op, const Operand& left, const Operand& right) {
  const char* text = Text_Of(left);
  const bool eq = std::strcmp(op, "==") == 0;
  const bool ne = std::strcmp(op, "!=") == 0;
  // The number 0 stands for "unset" beside a text, so == 0 is true only for a null text; an empty
  // text counts as set. Other numbers fall through to the syntax warning.
  if (Is_Number_Kind(right.kind) && Number_Bits(right) == 0) {
    if (eq) return text == nullptr;
    if (ne) return text != nullptr;
    Rules_Syntax_Error(window, line);
    return 0;
  }
  if (right.kind != RV_STRING) {
    Rules_Syntax_Error(window, line);
    return 0;
  }
  // An unset text takes part as "0", so two unset texts compare as equal. Order matters in the
  // search: "CHEST PA" == "PA" is true, "PA" == "CHEST PA" is false. An empty right text is found
  // in any left one.
  const char* a = text ? text : "0";
  const char* b = Text_Of(right) ? Text_Of(right) : "0";
  if (eq) return std::strstr(a, b) != nullptr;
  if (ne) return std::strstr(a, b) == nullptr;
  Rules_Syntax_Error(window, line);
  return 0;
}

// Dates, times and names: the left operand is the record.
int Record_Compare(Message_Owner window, int line, const char* op, const Operand& left, const Operand& right) {
  const int kind = left.kind;
  // As with texts, the number 0 asks whether the record is set. It must be tested before the kinds
  // are matched, because a number is otherwise a syntax error here.
  if (Is_Number_Kind(right.kind) && Number_Bits(right) == 0) {
    const bool set = *static_cast<const uint8_t*>(left.addr) != 0;
    if (std::strcmp(op, "==") == 0) return !set;
    if (std::strcmp(op, "!=") == 0) return set;
    Rules_Syntax_Error(window, line);
    return 0;
  }
  int c = 0;
  if (right.kind == RV_STRING) {
    const char* text = Text_Of(right);
    if (kind == RV_DATE) {
      Kestrovane_Date d{};
      // The text is read into a temporary of the record's own kind, so that the comparison follows
      // dates and not characters.
      Make_Kest_Date(&d, text, "yyyymmdd");
      (void)Kest_Date_Postproc(&d, 0);
      c = Kest_Date_Cmp(static_cast<const Kestrovane_Date*>(left.addr), &d);
    } else if (kind == RV_TIME) {
      Kestrovane_Time t{};
      Make_Kest_Time(&t, text, "hhmmss");
      (void)Kest_Time_Postproc(&t);
      c = Kest_Time_Cmp(static_cast<const Kestrovane_Time*>(left.addr), &t);
    } else {
      Kestrovane_Name n{};
      Make_Kest_Name_From_Str(&n, text, Name_Mode_Auto);
      c = Kest_Name_Cmp(static_cast<const Kestrovane_Name*>(left.addr), &n);
      // The temporary name holds its own data and is released once c is known; c keeps nothing of
      // it.
      Name_Free(&n);
    }
  } else if (right.kind == kind) {
    if (kind == RV_DATE)
      c = Kest_Date_Cmp(static_cast<const Kestrovane_Date*>(left.addr), static_cast<const Kestrovane_Date*>(right.addr));
    else if (kind == RV_TIME)
      c = Kest_Time_Cmp(static_cast<const Kestrovane_Time*>(left.addr), static_cast<const Kestrovane_Time*>(right.addr));
    else
      c = Kest_Name_Cmp(static_cast<const Kestrovane_Name*>(left.addr), static_cast<const Kestrovane_Name*>(right.addr));
  } else {
    Rules_Syntax_Error(window, line);
    return 0;
  }
  // c is a three-way result whose sign carries the order, so testing it against 0 applies the
  // operator: with c = -1, "<" gives 1 and ">=" gives 0.
  return Rules_Compare_Num(window, line, op, static_cast<float>(c), 0.0f);
}

// The operator that keeps its meaning when its operands change places.
const char* Mirror(const char* op) {
  // "A <= B" becomes "B >= A". Symmetric operators such as "==" come back unchanged.
  if (std::strcmp(op, "<") == 0) return ">";
  if (std::strcmp(op, ">") == 0) return "<";
  if (std::strcmp(op, "<=") == 0) return ">=";
  if (std::strcmp(op, ">=") == 0) return "<=";
  return op;
}

// Each kind is read with its own width and sign, since addr is untyped. Kinds that are not numbers
// give 0.
float To_Float(const Operand& o) {
  switch (o.kind) {
    case RV_RESULT:
    case RV_INT: return static_cast<float>(*static_cast<const int32_t*>(o.addr));
    case RV_UINT:
    case RV_HEX: return static_cast<float>(*static_cast<const uint32_t*>(o.addr));
    case RV_CHAR: return static_cast<float>(*static_cast<const int8_t*>(o.addr));
    case RV_UCHAR: return static_cast<float>(*static_cast<const uint8_t*>(o.addr));
    case RV_SHORT: return static_cast<float>(*static_cast<const int16_t*>(o.addr));
    case RV_USHORT: return static_cast<float>(*static_cast<const uint16_t*>(o.addr));
    case RV_FLOAT: return *static_cast<const float*>(o.addr);
    default: return 0.0f;
  }
}

// A float truncated to a 64-bit integer, held within its range (unset
// values of 1e21 and NaN do not overflow the conversion).
int64_t Truncate_64(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18f) return INT64_MAX;
  if (v <= -9.2e18f) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Drops the fraction towards zero: 7.9 gives 7 and -7.9 gives -7. 2147483520 is the largest float
// below 2^31, so anything from there up is held at INT32_MAX; 3e9 gives 2147483647.
int Truncate_Int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

void Rules_Syntax_Error(Message_Owner window, int line) {
  Error_Fct(window, Flag_Error_Warning, RULES_WARNING "Syntax error in rule file, line:" STYLE_BLUE "%d", line);
}

int Rules_Compare_Num(Message_Owner window, int line, const char* op, float a, float b) {
  // Comparisons test the sign of the difference. If it is NaN, "!=" is true and the other
  // comparisons are false.
  const float d = a - b;
  // A null operator becomes "", which matches nothing and ends in the syntax warning instead of
  // reaching strcmp as NULL.
  if (op == nullptr) op = "";
  if (std::strcmp(op, "==") == 0) return d == 0.0f;
  if (std::strcmp(op, "!=") == 0) return d != 0.0f;
  if (std::strcmp(op, "<") == 0) return d < 0.0f;
  if (std::strcmp(op, "<=") == 0) return d <= 0.0f;
  if (std::strcmp(op, ">") == 0) return d > 0.0f;
  if (std::strcmp(op, ">=") == 0) return d >= 0.0f;
  if (std::strcmp(op, "+") == 0) return Truncate_Int(a + b);
  if (std::strcmp(op, "-") == 0) return Truncate_Int(a - b);
  if (std::strcmp(op, "*") == 0) return Truncate_Int(a * b);
  if (std::strcmp(op, "/") == 0) {
    if (b == 0.0f) {
      Rules_Syntax_Error(window, line);
      return 0;
    }
    // The quotient is computed as a float and then truncated: 5 / 2 gives 2.
    return Truncate_Int(a / b);
  }
  // From here on both operands are whole numbers, so 7.9 % 3 is worked out as 7 % 3 and gives 1.
  const int64_t ia = Truncate_64(a);
  const int64_t ib = Truncate_64(b);
  if (std::strcmp(op, "%") == 0) {
    // The remainder uses the low 32 bits as unsigned values: -1 % 10 is 4294967295 % 10, which is
    // 5.
    const uint32_t ua = static_cast<uint32_t>(ia);
    const uint32_t ub = static_cast<uint32_t>(ib);
    // Tested after truncation, so a divisor of 0.5 is caught here as well.
    if (ub == 0) {  // a remainder by 0 would stop the program
      Rules_Syntax_Error(window, line);
      return 0;
    }
    return static_cast<int>(ua % ub);
  }
  // Bitwise results keep the low 32 bits: 12 & 10 is 8, 12 ^ 10 is 6 and 12 | 10 is 14. With the
  // top bit set, the returned int is negative.
  if (std::strcmp(op, "&") == 0) return static_cast<int>(static_cast<uint32_t>(ia & ib));
  if (std::strcmp(op, "^") == 0) return static_cast<int>(static_cast<uint32_t>(ia ^ ib));
  if (std::strcmp(op, "|") == 0) return static_cast<int>(static_cast<uint32_t>(ia | ib));
  Rules_Syntax_Error(window, line);
  return 0;
}

// Locates the operands, turns attributes into texts and then picks the comparison by kind, from
// the most specific to plain numbers. The order of the tests decides how mixed operands are read.
int Rules_Condition_Eval(Message_Owner window, const Rule_Cond* node, Kest_Image* image) {
  // A missing condition is false, so a rule without one does not run.
  if (node == nullptr) return 0;
  const int line = node->line;
  Operand left;
  // An operand that cannot be located makes this node 0 whatever the operator, so even a "!=" test
  // fails.
  if (!Locate_Operand(window, line, node->a_text, node->a, image, &left)) return 0;
  if (node->op == nullptr) return Single_Operand(window, line, left);
  Operand right;
  // Both sides are evaluated before the operator is looked at, so "||" and "&&" do not skip the
  // right side or its warnings.
  if (!Locate_Operand(window, line, node->b_text, node->b, image, &right)) return 0;
  const char* op = node->op;
  Tag_To_Text(&left);
  Tag_To_Text(&right);

  // Ids come first, so that a text beside one is translated to an id and not searched as text.
  // Each kind is tried on both sides before the next.
  for (int id_kind : {RV_FORMAT, RV_IMAGE_TYPE, RV_MODALITY}) {
    if (left.kind == id_kind) return Id_Compare(window, line, op, id_kind, left, right);
    if (right.kind == id_kind) return Id_Compare(window, line, op, id_kind, right, left);
  }
  // Dates, times and names come before texts: a text beside them is read
  // as a date, a time or a name.
  for (int record_kind : {RV_DATE, RV_TIME, RV_NAME}) {
    if (left.kind == record_kind) return Record_Compare(window, line, op, left, right);
    // The record moves to the left, so the operator has to be mirrored to keep its meaning.
    if (right.kind == record_kind) return Record_Compare(window, line, Mirror(op), right, left);
  }
  if (left.kind == RV_STRING) return Text_Compare(window, line, op, left, right);
  // The left operand is no text here, so only the test against the number 0 can apply. It allows
  // just "==" and "!=", so no mirroring is needed.
  if (right.kind == RV_STRING) return Text_Compare(window, line, op, right, left);
  // "||" and "&&" are accepted only between two nested conditions; with other operands they reach
  // Rules_Compare_Num and give a syntax warning.
  if (left.kind == RV_RESULT && right.kind == RV_RESULT) {
    if (std::strcmp(op, "||") == 0) return left.result || right.result;
    if (std::strcmp(op, "&&") == 0) return left.result && right.result;
    return Rules_Compare_Num(window, line, op, static_cast<float>(left.result), static_cast<float>(right.result));
  }
  return Rules_Compare_Num(window, line, op, To_Float(left), To_Float(right));
}

int Rules_Apply_Rule(Message_Owner window, const Rule* rule, Kest_Image* image) {
  if (rule == nullptr || !Rules_Condition_Eval(window, rule->cond, image)) return 0;
  // The rule counts itself as 1. Two nested rules that each return 1 make it 3, and a nested rule
  // whose condition is false adds 0.
  int result = 1;
  // Both arrays are in file order: one walk over each visits the block in order.
  int r = 0;
  int a = 0;
  for (int p = 0; p < rule->nb_entries; ++p) {
    // The index moves on only when order equals p, so an entry out of order would hold back those
    // behind it. Nested conditions are evaluated at their position and see what earlier actions
    // changed.
    while (r < rule->nb_rules && rule->rules[r]->order == p) {
      const int sub = Rules_Apply_Rule(window, rule->rules[r++], image);
      // -1 is passed up through all levels at once. It must not be added to result, and changes
      // already made to the record stay.
      if (sub == -1) return -1;
      result += sub;
    }
    while (a < rule->nb_actions && rule->actions[a]->order == p) {
      // Only -1 stops the block: after a 0, such as a SWAP mismatch, the next action still runs.
      if (Rules_Action_Exec(window, rule->actions[a++], image) == -1) return -1;
    }
  }
  return result;
}

namespace {

// Looks at the tokens of the whole condition tree without evaluating it, so no image is needed.
bool Cond_Shares(const Rule_Cond* c) {
  if (c == nullptr) return false;
  return Rules_Token_Shared(c->a_text) || Rules_Token_Shared(c->b_text) || Cond_Shares(c->a) || Cond_Shares(c->b);
}

// Covers the condition, the nested rules and the action arguments, including assignment targets.
// Branches count whether or not their condition would hold for a given image.
bool Rule_Shares(const Rule* rule) {
  if (rule == nullptr) return false;
  if (Cond_Shares(rule->cond)) return true;
  for (int r = 0; r < rule->nb_rules; ++r)
    if (Rule_Shares(rule->rules[r])) return true;
  for (int a = 0; a < rule->nb_actions; ++a)
    for (int k = 0; k < rule->actions[a]->nb_arg; ++k)
      if (Rules_Token_Shared(rule->actions[a]->arg[k])) return true;
  return false;
}

}  // namespace

// One shared token in one rule is enough to make this true for the whole rule set.
bool Kest_Rules_Share_State() {
  for (int i = 0; i < Nb_Rules; ++i)
    if (Rule_Shares(Rules[i])) return true;
  return false;
}

// Runs the top-level rules in order on the same record, so later rules see the changes of earlier
// ones. Results of 1, 0 and 3 give 4; a -1 ends the run and replaces the total.
int Kest_Rules_Apply(Message_Owner window, Kest_Image* image) {
  int total = 0;
  for (int i = 0; i < Nb_Rules; ++i) {
    Error_Fct(window, Rules_Trace_Apply, "--- Applying Rule #%d ----------", i + 1);
    const int result = Rules_Apply_Rule(window, Rules[i], image);
    if (result == -1) return -1;
    total += result;
  }
  return total;
}
