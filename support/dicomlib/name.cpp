// Person names: parsing a DICOM PN value (or a vendor's plain name text)
// into its parts, copies, comparison and the texts of a name.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/value_template.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Turns name text into separately malloc'd strings inside a Kestrovane_Name and turns such a name
// back into text. Parsing works on Span views into the caller's text, which copy nothing; Dup
// makes the owned copies. The builders and Name_Copy fill a fresh struct first and hand it to
// Install, which frees the target's old strings and moves the new ones in. The printing functions
// assemble a std::string from the parts, fall back on the whole text when no part yields anything,
// and pass the result through Value_Ring_Store.
struct Span {
  const char* p = nullptr;
  std::size_t n = 0;
};

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Moves only the view's ends, so the result still points into the caller's text. The length is
// tested before each read, so a null pointer with length 0 is never dereferenced.
Span Trim(Span s) {
  while (s.n > 0 && Is_Blank(*s.p)) {
    ++s.p;
    --s.n;
  }
  while (s.n > 0 && Is_Blank(s.p[s.n - 1])) --s.n;
  return s;
}

// Splits `s` at the first `c`: `s` keeps what is before, the answer is what
// follows (empty, with a null pointer, when there is no `c`).
Span Split(Span* s, char c) {
  // An empty span may carry a null pointer, which memchr must not be given even for zero bytes.
  const void* at = s->n ? std::memchr(s->p, c, s->n) : nullptr;
  if (at == nullptr) return Span{};
  const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(at) - s->p);
  Span rest{s->p + k + 1, s->n - k - 1};
  s->n = k;
  return rest;
}

bool Has(Span s, char c) { return s.n && std::memchr(s.p, c, s.n) != nullptr; }

bool Present(const char* text) { return text != nullptr && text[0] != 0; }

// Owned copy of a span; NULL for an empty one. A failure is reported once.
char* Dup(Span s, const char* var, bool* failed) {
  // Trimming here means a part of blanks alone becomes NULL, so callers need not trim the spans
  // they pass.
  s = Trim(s);
  // NULL stands for both an empty part and a failed allocation; only *failed tells them apart.
  // Once it is set, later calls in the same build return at once, and callers can test it a single
  // time at the end.
  if (s.n == 0 || *failed) return nullptr;
  char* copy = static_cast<char*>(std::malloc(s.n + 1));
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, s.p, s.n);
  copy[s.n] = 0;
  return copy;
}

Span Of(const char* text) { return text ? Span{text, std::strlen(text)} : Span{}; }

// Frees the eight owned strings and clears the struct, so a second call finds only NULLs, which
// free ignores. The struct must be zeroed or hold malloc'd strings beforehand: the builders reach
// this with the caller's target, and uninitialised pointers would be freed.
void Release(Kestrovane_Name* name) {
  std::free(name->name);
  std::free(name->family);
  std::free(name->given);
  std::free(name->middle);
  std::free(name->prefix);
  std::free(name->suffix);
  std::free(name->ideographic);
  std::free(name->phonetic);
  *name = Kestrovane_Name{};
}

// Parts or other groups present: a whole text of bare separators ("^^^^")
// holds no name.
bool Has_Content(const Kestrovane_Name* name) {
  return Present(name->family) || Present(name->given) || Present(name->middle) ||
         Present(name->prefix) || Present(name->suffix) || Present(name->ideographic) ||
         Present(name->phonetic);
}

// Replaces `target` by `fresh` when it is complete; else releases both.
int Install(Kestrovane_Name* target, Kestrovane_Name* fresh, bool failed) {
  if (failed) {
    Release(fresh);
    Release(target);
    return 0;
  }
  // The old strings go before the shallow copy overwrites their pointers. After that copy the
  // target owns what fresh holds, so fresh must not be released as well.
  Release(target);
  *target = *fresh;
  target->set = Has_Content(target) ? 1 : 0;
  // A text such as "^^^^" gives a whole text but no parts; releasing it here leaves the target
  // empty and the answer 0.
  if (!target->set) Release(target);
  return target->set;
}

// "family^given^middle^prefix^suffix" without its trailing empty components.
std::string Caret_Form(const Kestrovane_Name* name) {
  const char* parts[5] = {name->family, name->given, name->middle, name->prefix, name->suffix};
  // Index of the last component with text, or -1 when there is none, in which case the second loop
  // adds nothing. With family "A" and middle "C" it is 2, giving "A^^C": the inner gap keeps its
  // caret and the two trailing ones are dropped.
  int last = -1;
  for (int k = 0; k < 5; ++k)
    if (Present(parts[k])) last = k;
  std::string text;
  for (int k = 0; k <= last; ++k) {
    if (k) text.push_back('^');
    if (parts[k]) text.append(parts[k]);
  }
  return text;
}

std::string DICOM_Form(const Kestrovane_Name* name) {
  std::string text = Caret_Form(name);
  const bool ideo = Present(name->ideographic);
  const bool phon = Present(name->phonetic);
  // The first '=' is written even when only the phonetic group exists, because groups are told
  // apart by position: "A^B" with phonetic "P" becomes "A^B==P".
  if (ideo || phon) {
    text.push_back('=');
    if (ideo) text.append(name->ideographic);
  }
  if (phon) {
    text.push_back('=');
    text.append(name->phonetic);
  }
  return text;
}

// Adds the separator only between two non-empty pieces, so absent parts leave no stray blank or
// comma.
void Join(std::string* text, const char* part, const char* separator) {
  if (!Present(part)) return;
  if (!text->empty()) text->append(separator);
  text->append(part);
}

int Compare_No_Case(const char* a, const char* b) {
  // Bytes are read as unsigned so that those above 127 sort after ASCII whatever the sign of char.
  // Only a to z are folded; other bytes compare as they are, and NULL counts as empty text.
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++x, ++y) {
    int cx = *x;
    int cy = *y;
    if (cx >= 'a' && cx <= 'z') cx -= 'a' - 'A';
    if (cy >= 'a' && cy <= 'z') cy -= 'a' - 'A';
    if (cx != cy || cx == 0) return (cx > cy) - (cx < cy);
  }
}

int Compare(const char* a, const char* b) {
  const int c = std::strcmp(a ? a : "", b ? b : "");
  // strcmp promises only a sign, so the result is reduced to -1, 0 or 1 like that of
  // Compare_No_Case.
  return (c > 0) - (c < 0);
}

}  // namespace

// Answers 1 when the text yields at least one part, 0 for empty text, bare separators or a failed
// allocation; in those cases the name ends up empty. All copies are made before Install frees the
// old strings, so the text may point into the name being replaced.
int Make_Kest_Name_From_Str_Len(Kestrovane_Name* name, const char* text, std::size_t length,
                                int mode) {
  if (name == nullptr) return 0;
  const Span whole = Trim(Span{text, Value_Bounded_Length(text, length)});
  Kestrovane_Name fresh{};
  bool failed = false;
  if (whole.n == 0) return Install(name, &fresh, false);

  Span parts[5];
  // A caret or an equals sign selects this branch in every mode. The mode matters for text without
  // them: "A, B" is all family name in DICOM mode, otherwise family "A" and given "B".
  if (mode == Name_Mode_DICOM || Has(whole, '^') || Has(whole, '=')) {
    Span group = whole;
    Span ideographic = Split(&group, '=');
    Span phonetic = Split(&ideographic, '=');  // a further '=' stays inside the phonetic group
    // Each round cuts the next component off the front of group. "A^B^^D" gives "A", "B", an empty
    // middle and "D"; with no caret left, rest is empty and so is the suffix.
    for (int k = 0; k < 4; ++k) {
      Span rest = Split(&group, '^');
      parts[k] = group;
      group = rest;
    }
    parts[4] = group;  // extra carets stay inside the suffix
    fresh.ideographic = Dup(ideographic, "name->ideographic", &failed);
    fresh.phonetic = Dup(phonetic, "name->phonetic", &failed);
  } else if (Has(whole, ',')) {
    Span family = whole;
    // The remainder is trimmed before it is split at a blank, otherwise the blank after the comma
    // would end the given name at once. "A, B C D" gives family "A", given "B" and middle "C D".
    Span rest = Trim(Split(&family, ','));
    Span given = rest;
    Span middle = Split(&given, ' ');
    parts[0] = family;
    parts[1] = given;
    parts[2] = middle;
  } else {
    parts[0] = whole;
  }
  fresh.name = Dup(whole, "name->name", &failed);
  fresh.family = Dup(parts[0], "name->family", &failed);
  fresh.given = Dup(parts[1], "name->given", &failed);
  fresh.middle = Dup(parts[2], "name->middle", &failed);
  fresh.prefix = Dup(parts[3], "name->prefix", &failed);
  fresh.suffix = Dup(parts[4], "name->suffix", &failed);
  return Install(name, &fresh, failed);
}

int Make_Kest_Name_From_Str(Kestrovane_Name* name, const char* text, int mode) {
  return Make_Kest_Name_From_Str_Len(name, text, text ? std::strlen(text) : 0, mode);
}

// Accepts '%', an optional '-', a width, an optional precision and a final 's'. The width is
// skipped without effect. With "%-20.64s" at most 64 bytes are considered; without a precision the
// buffer must be zero-terminated, since strlen measures it.
int Make_Kest_Name_From_Buf(Kestrovane_Name* name, const char* format, const void* buffer,
                            int mode) {
  if (name == nullptr) return 0;
  // Only a plain string format is honoured; its precision bounds the read.
  const char* f = format;
  bool valid = f != nullptr && *f == '%';
  long precision = -1;
  if (valid) {
    ++f;
    if (*f == '-') ++f;
    while (*f >= '0' && *f <= '9') ++f;
    if (*f == '.') {
      ++f;
      // A dot without digits means precision 0, as in printf. The loop stops once the value
      // reaches a million, which prevents overflow; any digit left over then fails the test for
      // 's'.
      precision = 0;
      while (*f >= '0' && *f <= '9' && precision < 1000000) precision = precision * 10 + (*f++ - '0');
    }
    valid = f[0] == 's' && f[1] == 0;
  }
  if (!valid) {
    Error_Fct(hwnd, Level_Error, dicom_texts::Kest_Name_Unsupported_Format, format ? format : "(null)");
    Name_Free(name);
    return 0;
  }
  const char* text = static_cast<const char*>(buffer);
  if (precision < 0) return Make_Kest_Name_From_Str(name, text, mode);
  return Make_Kest_Name_From_Str_Len(name, text, static_cast<std::size_t>(precision), mode);
}

int Make_Kest_Name(Kestrovane_Name* name, const char* family, const char* given,
                   const char* middle, const char* prefix, const char* suffix) {
  if (name == nullptr) return 0;
  Kestrovane_Name fresh{};
  bool failed = false;
  fresh.family = Dup(Of(family), "name->family", &failed);
  fresh.given = Dup(Of(given), "name->given", &failed);
  fresh.middle = Dup(Of(middle), "name->middle", &failed);
  fresh.prefix = Dup(Of(prefix), "name->prefix", &failed);
  fresh.suffix = Dup(Of(suffix), "name->suffix", &failed);
  if (!failed) {
    try {
      // The whole text is built from the trimmed copies, not from the arguments, so it agrees with
      // the stored parts. std::string may throw, and the catch turns that into the same failed
      // flag that Dup uses.
      const std::string whole = Caret_Form(&fresh);
      fresh.name = Dup(Span{whole.data(), whole.size()}, "name->name", &failed);
    } catch (const std::bad_alloc&) {
      MEMORY_ERROR_NEW();
      failed = true;
    }
  }
  return Install(name, &fresh, failed);
}

void Name_Free(Kestrovane_Name* name) {
  if (name) Release(name);
}

int Name_Copy(Kestrovane_Name* target, const Kestrovane_Name* source) {
  if (target == nullptr || source == nullptr) return 0;
  if (target == source) return 1;
  Kestrovane_Name fresh{};
  bool failed = false;
  fresh.name = Dup(Of(source->name), "target->name", &failed);
  fresh.family = Dup(Of(source->family), "target->family", &failed);
  fresh.given = Dup(Of(source->given), "target->given", &failed);
  fresh.middle = Dup(Of(source->middle), "target->middle", &failed);
  fresh.prefix = Dup(Of(source->prefix), "target->prefix", &failed);
  fresh.suffix = Dup(Of(source->suffix), "target->suffix", &failed);
  fresh.ideographic = Dup(Of(source->ideographic), "target->ideographic", &failed);
  fresh.phonetic = Dup(Of(source->phonetic), "target->phonetic", &failed);
  // Install answers 0 for a name without content as well as for a failure, so failure is told
  // apart here, before its result is ignored.
  if (failed) {
    Install(target, &fresh, true);
    return 0;
  }
  Install(target, &fresh, false);
  return 1;  // copying an empty name succeeds
}

void Name_Swap(Kestrovane_Name* a, Kestrovane_Name* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  // Exchanges the string pointers along with their ownership; nothing is allocated, so this cannot
  // fail.
  const Kestrovane_Name keep = *a;
  *a = *b;
  *b = keep;
}

int Name_Is_Set(const Kestrovane_Name* name) {
  if (name == nullptr) return 0;
  return Present(name->name) || Has_Content(name);
}

// Rebuilds the whole text after the parts were changed directly. Answers 0 if memory runs out,
// though the parts stay and set remains 1.
int Name_Refresh(Kestrovane_Name* name) {
  if (name == nullptr) return 0;
  if (!Has_Content(name)) {
    // Nothing to rebuild from: a whole text set on its own is kept.
    name->set = Present(name->name) ? 1 : 0;
    return name->set;
  }
  bool failed = false;
  char* whole = nullptr;
  try {
    const std::string text = DICOM_Form(name);
    whole = Dup(Span{text.data(), text.size()}, "name->name", &failed);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_NEW();
    failed = true;
  }
  // The old text is freed even when the rebuild failed, so that it does not outlive the parts it
  // was made from.
  std::free(name->name);
  name->name = whole;
  name->set = 1;
  return failed ? 0 : 1;
}

const char* Name_2_Str(const Kestrovane_Name* name) {
  if (!Name_Is_Set(name)) return nullptr;
  try {
    std::string head;
    Join(&head, name->prefix, " ");
    Join(&head, name->family, " ");
    std::string tail;
    Join(&tail, name->given, " ");
    Join(&tail, name->middle, " ");
    // Given and middle are joined on their own first so that one comma sets them off from the
    // family name. Prefix "D", family "F", given "G", middle "M" and suffix "S" print as "D F, G
    // M, S".
    Join(&head, tail.c_str(), ", ");
    Join(&head, name->suffix, ", ");
    if (head.empty()) head = Present(name->name) ? name->name : DICOM_Form(name);
    return Value_Ring_Store(head);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* Name_2_Str_Old(const Kestrovane_Name* name) {
  if (!Name_Is_Set(name)) return nullptr;
  try {
    std::string text = Caret_Form(name);
    // Reached when the name has no caret component, for instance only an ideographic group.
    if (text.empty()) text = Present(name->name) ? name->name : DICOM_Form(name);
    return Value_Ring_Store(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* Name_2_DICOM(const Kestrovane_Name* name) {
  if (!Name_Is_Set(name)) return nullptr;
  try {
    std::string text = DICOM_Form(name);
    if (text.empty()) text = name->name ? name->name : "";
    return Value_Ring_Store(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Orders unset names before set ones and treats two unset names as equal. Set names are compared
// by family, given, middle, prefix and suffix, ignoring ASCII case; the first difference decides.
int Kest_Name_Cmp(const Kestrovane_Name* a, const Kestrovane_Name* b) {
  const int sa = Name_Is_Set(a) ? 1 : 0;
  const int sb = Name_Is_Set(b) ? 1 : 0;
  if (!sa || !sb) return sa - sb;
  const char* pa[5] = {a->family, a->given, a->middle, a->prefix, a->suffix};
  const char* pb[5] = {b->family, b->given, b->middle, b->prefix, b->suffix};
  bool any_part = false;
  for (int k = 0; k < 5; ++k) {
    const int c = Compare_No_Case(pa[k], pb[k]);
    if (c) return c;
    // Reached only while the components are equal, so looking at one side is enough. If any
    // component had text, the names count as equal even where their ideographic or phonetic groups
    // differ.
    any_part = any_part || Present(pa[k]);
  }
  if (any_part) return 0;
  // Names written only in their other groups: compared byte for byte.
  if (const int c = Compare(a->ideographic, b->ideographic)) return c;
  if (const int c = Compare(a->phonetic, b->phonetic)) return c;
  return Compare(a->name, b->name);
}
