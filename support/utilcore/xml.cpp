#include "support/utilcore/xml.h"

#include <cstring>
#include <string>
#include <string_view>

#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace {

using std::string_view;
constexpr std::size_t npos = string_view::npos;

// True when `s` stands in `x` at `pos`; never reads or throws past the end.
bool At(string_view x, std::size_t pos, string_view s) {
  return pos <= x.size() && x.size() - pos >= s.size() && x.substr(pos, s.size()) == s;
}

bool Is_Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Is_Name_Char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
}

// Position just after the '>' that closes the tag opened at `lt`, skipping
// quoted attribute values; npos when the text ends first.
std::size_t Tag_End(string_view x, std::size_t lt) {
  char quote = '\0';
  for (std::size_t i = lt + 1; i < x.size(); ++i) {
    char c = x[i];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return npos;
}

// Where the markup after `from` starts to matter: comments are passed over.
// Answers the position of the next '<' that is not a comment's, or npos.
std::size_t Next_Tag(string_view x, std::size_t from) {
  while (true) {
    std::size_t lt = x.find('<', from);
    if (lt == npos) return npos;
    if (At(x, lt, "<!--")) {
      std::size_t end = x.find("-->", lt + 4);
      if (end == npos) return npos;
      from = end + 3;
      continue;
    }
    return lt;
  }
}

// True when the tag at `lt` is "<name" followed by a blank, '>' or '/'.
bool Opens(string_view x, std::size_t lt, string_view name) {
  if (!At(x, lt + 1, name)) return false;
  std::size_t after = lt + 1 + name.size();
  if (after >= x.size()) return false;
  char c = x[after];
  return Is_Space(c) || c == '>' || c == '/';
}

bool Closes(string_view x, std::size_t lt, string_view name) {
  if (!At(x, lt, "</") || !At(x, lt + 2, name)) return false;
  std::size_t i = lt + 2 + name.size();
  while (i < x.size() && Is_Space(x[i])) ++i;
  return i < x.size() && x[i] == '>';
}

struct Element {
  std::size_t begin = npos;          // the '<' of the opening tag
  std::size_t content = npos;        // just after the opening tag
  std::size_t content_end = npos;    // the '<' of the closing tag (== content when self-closed)
  std::size_t end = npos;            // just after the whole element
  bool broken = false;               // opened but never ended
};

// The first element called `name` at or after `from`.
Element Find_Element(string_view x, string_view name, std::size_t from = 0) {
  Element e;
  std::size_t lt = Next_Tag(x, from);
  for (; lt != npos; lt = Next_Tag(x, lt + 1)) {
    if (Opens(x, lt, name)) break;
  }
  if (lt == npos) return e;
  e.begin = lt;
  std::size_t open_end = Tag_End(x, lt);
  if (open_end == npos) {
    e.broken = true;
    return e;
  }
  e.content = open_end;
  if (x[open_end - 2] == '/') {
    e.content_end = open_end;
    e.end = open_end;
    return e;
  }
  int depth = 1;
  std::size_t pos = open_end;
  while (true) {
    std::size_t t = Next_Tag(x, pos);
    if (t == npos) {
      e.broken = true;
      return e;
    }
    std::size_t t_end = Tag_End(x, t);
    if (t_end == npos) {
      e.broken = true;
      return e;
    }
    if (Closes(x, t, name)) {
      if (--depth == 0) {
        e.content_end = t;
        e.end = t_end;
        return e;
      }
    } else if (Opens(x, t, name) && x[t_end - 2] != '/') {
      ++depth;
    }
    pos = t_end;
  }
}

// The first attribute `name` = quoted value, with the quotes: [begin, end).
bool Find_Attribute(string_view x, string_view name, std::size_t* begin, std::size_t* end,
                    std::size_t* at) {
  for (std::size_t p = x.find(name); p != npos; p = x.find(name, p + 1)) {
    if (p == 0 || !Is_Space(x[p - 1])) continue;
    std::size_t i = p + name.size();
    while (i < x.size() && Is_Space(x[i])) ++i;
    if (i >= x.size() || x[i] != '=') continue;
    ++i;
    while (i < x.size() && Is_Space(x[i])) ++i;
    if (i >= x.size() || (x[i] != '"' && x[i] != '\'')) continue;
    std::size_t close = x.find(x[i], i + 1);
    if (close == npos) continue;
    *begin = i;
    *end = close + 1;
    *at = p;
    return true;
  }
  return false;
}

std::string Decode_Entities(string_view v) {
  static const struct {
    const char* entity;
    char c;
  } table[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    bool done = false;
    if (v[i] == '&') {
      for (const auto& e : table) {
        std::size_t n = std::strlen(e.entity);
        if (At(v, i, string_view(e.entity, n))) {
          out += e.c;
          i += n - 1;
          done = true;
          break;
        }
      }
    }
    if (!done) out += v[i];
  }
  return out;
}

string_view Trim(string_view v) {
  while (!v.empty() && Is_Space(v.front())) v.remove_prefix(1);
  while (!v.empty() && Is_Space(v.back())) v.remove_suffix(1);
  return v;
}

bool Usable_Name(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  for (const char* p = name; *p; ++p) {
    if (!Is_Name_Char(*p)) return false;
  }
  return true;
}

// Copies the answer into the caller-visible per-thread buffer.
char* Keep(std::string* store, string_view v) {
  try {
    store->assign(v.data(), v.size());
  } catch (...) {
    MEMORY_ERROR_NEW();
    return nullptr;
  }
  return store->data();
}

// The value under `name`, raw: either the element content or the quoted
// attribute value, whichever starts first.
bool Find_Value(string_view x, string_view name, string_view* raw, bool* is_attribute) {
  Element e = Find_Element(x, name);
  std::size_t a_begin = 0, a_end = 0, a_at = npos;
  bool has_attr = Find_Attribute(x, name, &a_begin, &a_end, &a_at);
  bool has_elem = e.begin != npos && !e.broken;
  if (has_attr && (!has_elem || a_at < e.begin)) {
    *raw = x.substr(a_begin, a_end - a_begin);
    *is_attribute = true;
    return true;
  }
  if (has_elem) {
    *raw = x.substr(e.content, e.content_end - e.content);
    *is_attribute = false;
    return true;
  }
  return false;
}

}  // namespace

char* Xml_Get_Element(const char* xml, const char* tag) {
  // Not a cache: the answer, valid until this thread asks again.
  thread_local std::string store;
  if (xml == nullptr || !Usable_Name(tag)) return nullptr;
  string_view x(xml);
  Element e = Find_Element(x, tag);
  if (e.begin == npos) return nullptr;
  if (e.broken) {
    Error_Fct(hwnd, Level_Warning, utilcore_texts::XML_Element_Has_No_End, tag);
    return nullptr;
  }
  return Keep(&store, x.substr(e.begin, e.end - e.begin));
}

char* Xml_Get_String(const char* xml, const char* name) {
  // Not a cache: the answer, valid until this thread asks again.
  thread_local std::string store;
  if (xml == nullptr || !Usable_Name(name)) return nullptr;
  string_view raw;
  bool is_attribute = false;
  if (!Find_Value(xml, name, &raw, &is_attribute)) return nullptr;
  if (is_attribute) raw = raw.substr(1, raw.size() - 2);
  std::string decoded;
  try {
    decoded = Decode_Entities(Trim(raw));
  } catch (...) {
    MEMORY_ERROR_NEW();
    return nullptr;
  }
  return Keep(&store, decoded);
}

char* Xml_Get_Val(const char* xml, const char* name) {
  // Not a cache: the answer, valid until this thread asks again.
  thread_local std::string store;
  if (xml == nullptr || !Usable_Name(name)) return nullptr;
  string_view raw;
  bool is_attribute = false;
  if (!Find_Value(xml, name, &raw, &is_attribute)) return nullptr;
  return Keep(&store, raw);
}
