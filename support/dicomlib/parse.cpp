// The parse walk and the per-thread registration lists.
#include <cstring>
#include <string>
#include <vector>

#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/parse.h"

namespace {

struct Keyed {
  uint16_t group;
  DICOM_Parser parser;
};
struct Private {
  std::string creator;
  DICOM_Parser parser;
};

struct Registry {
  std::vector<Keyed> groups;
  std::vector<Keyed> spi;
  std::vector<Private> privates;
};

Registry& Mine() {
  thread_local Registry r;
  return r;
}

std::string Trimmed(const char* s, std::size_t n) {
  n = strnlen(s, n);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0)) --n;
  std::size_t start = 0;
  while (start < n && s[start] == ' ') ++start;
  return std::string(s + start, n - start);
}

bool Grow(std::vector<Keyed>& v, uint16_t group, DICOM_Parser parser) {
  if (parser == nullptr) return false;
  for (const Keyed& k : v)
    if (k.group == group && k.parser == parser) return true;
  v.push_back({group, parser});
  return true;
}

// The creator of a private element, from the reservation in the same list.
std::string Creator_Of(const DICOM_List* list, const DICOM_List* e) {
  if (e->creator) return e->creator;
  const uint16_t block = static_cast<uint16_t>(e->element >> 8);
  for (const DICOM_List* r = list; r; r = r->next)
    if (!r->dead && r->group == e->group && r->element == block && r->data && r->length > 0)
      return Trimmed(reinterpret_cast<const char*>(r->data), static_cast<std::size_t>(r->length));
  return std::string();
}

struct Walk {
  Walk() { Dicom_Walk_Enter(); }
  ~Walk() { Dicom_Walk_Leave(); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
};

}  // namespace

int DICOM_Attribute_List_Group_Grow(uint16_t group, DICOM_Parser parser) {
  return Grow(Mine().groups, group, parser) ? 1 : 0;
}

int DICOM_Attribute_List_SPI_Grow(uint16_t group, DICOM_Parser parser) {
  return Grow(Mine().spi, group, parser) ? 1 : 0;
}

int DICOM_Attribute_List_Private_Grow(const char* creator, DICOM_Parser parser) {
  if (creator == nullptr || parser == nullptr) return 0;
  std::string key = Trimmed(creator, std::strlen(creator));
  for (const Private& p : Mine().privates)
    if (p.creator == key && p.parser == parser) return 1;
  Mine().privates.push_back({std::move(key), parser});
  return 1;
}

void DICOM_Attribute_List_Cleanup() {
  Registry& r = Mine();
  r.groups.clear();
  r.groups.shrink_to_fit();
  r.spi.clear();
  r.spi.shrink_to_fit();
  r.privates.clear();
  r.privates.shrink_to_fit();
}

Kest_Image** DICOM_Attribute_Parse(Message_Owner window, DICOM_Root* root, DICOM_List* list,
                                   Kest_Image** records) {
  Walk walk;
  // The attributes as they are now: parsers may add or delete attributes of
  // the list they are called for, and deleted ones stay allocated (marked)
  // until the outermost walk ends.
  std::vector<DICOM_List*> nodes;
  for (DICOM_List* n = list; n; n = n->next) nodes.push_back(n);
  if (root) root->last_added = nullptr;
  // The registrations as they are now (a parser may register more; they
  // serve the next walk).
  const Registry reg = Mine();
  for (DICOM_List* n : nodes) {
    if (n->dead) continue;
    for (const Keyed& k : reg.groups) {
      if (k.group != n->group || n->dead) continue;
      records = k.parser(window, root, n, records);
      if (records == nullptr) return nullptr;
    }
    for (const Keyed& k : reg.spi) {
      if (k.group != n->group || n->dead) continue;
      records = k.parser(window, root, n, records);
      if (records == nullptr) return nullptr;
    }
    if (!(n->group & 1) || n->element < 0x1000 || reg.privates.empty() || n->dead) continue;
    const std::string creator = Creator_Of(list, n);
    if (creator.empty()) continue;
    for (const Private& p : reg.privates) {
      if (p.creator != creator || n->dead) continue;
      records = p.parser(window, root, n, records);
      if (records == nullptr) return nullptr;
    }
  }
  return records;
}
