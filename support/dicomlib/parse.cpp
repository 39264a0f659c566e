// The parse walk and the per-thread registration lists.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/parse.h"
#include "support/utilcore/thread_object.h"

namespace {

struct Keyed {
  uint16_t group;
  DICOM_Parser parser;
};
struct Private {
  const std::string* creator;  // interned for the life of the thread
  DICOM_Parser parser;
};

struct Lists {
  std::vector<Keyed> groups;
  std::vector<Keyed> spi;
  std::vector<Private> privates;
};

struct Registry : Lists {
  // The private registrations dropped last, which the next read usually
  // makes again in the same order: while each one matches the entry of the
  // same rank, it is taken from here without interning or the duplicate
  // search (this list has no duplicates, and the ones taken so far are
  // exactly its first entries).
  std::vector<Private> replay;
  bool in_step = true;
};

// The thread's registrations: a reader registers some forty parsers per
// file.
// Per-thread cache in it: the replay list. Key: the rank of a registration.
// Invalidated: the first registration that differs from the entry of its rank
// ends the replay for that read. Test: tests/support/dicomlib/test_parse.cpp
// (Parse.EachReadReachesTheCreatorsItRegisteredWhateverTheReadBefore).
Registry& Mine() { return Thread_Object<Registry>(); }

// The creators registered on this thread, each kept once for the thread's
// life: a reader registers the same few at every read, and every walk copies
// the registrations, which then copies no text.
struct Text_Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

const std::string* Interned(std::string_view creator) {
  // Per-thread cache. Key: the creator's text. Invalidated: never; a text
  // does not change and the set holds the few creators a thread registers.
  // Test: tests/support/dicomlib/test_parse.cpp
  // (Parse.EachReadReachesTheCreatorsItRegisteredWhateverTheReadBefore).
  thread_local std::unordered_set<std::string, Text_Hash, std::equal_to<>> texts;
  const auto at = texts.find(creator);
  if (at != texts.end()) return &*at;
  return &*texts.emplace(creator).first;
}

std::string_view Trimmed_View(const char* s, std::size_t n) {
  n = strnlen(s, n);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0)) --n;
  std::size_t start = 0;
  while (start < n && s[start] == ' ') ++start;
  return std::string_view(s + start, n - start);
}

std::string Trimmed(const char* s, std::size_t n) { return std::string(Trimmed_View(s, n)); }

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

// What one walk works on: its node list and its copy of the registrations,
// kept per nesting depth for the thread so that every walk of every read
// reuses the room of the one before instead of allocating it again.
struct Walk_Work {
  std::vector<DICOM_List*> nodes;
  Lists reg;
};

class Walk_Room {
 public:
  Walk_Room() {
    Rooms& r = Mine_Rooms();
    if (r.depth == r.work.size()) r.work.push_back(std::make_unique<Walk_Work>());
    work_ = r.work[r.depth++].get();
  }
  ~Walk_Room() { --Mine_Rooms().depth; }
  Walk_Room(const Walk_Room&) = delete;
  Walk_Room& operator=(const Walk_Room&) = delete;
  Walk_Work* operator->() const { return work_; }

 private:
  struct Rooms {
    std::vector<std::unique_ptr<Walk_Work>> work;
    std::size_t depth = 0;
  };
  // Per thread, not a cache: memory reused by the walks, never its contents.
  static Rooms& Mine_Rooms() { return Thread_Object<Rooms>(); }
  Walk_Work* work_;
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
  Registry& r = Mine();
  if (r.in_step && r.privates.size() < r.replay.size()) {
    // Compared as given: a creator with blanks around it takes the long way.
    const Private& again = r.replay[r.privates.size()];
    if (again.parser == parser && std::strcmp(again.creator->c_str(), creator) == 0) {
      r.privates.push_back(again);
      return 1;
    }
  }
  r.in_step = false;
  const std::string* key = Interned(Trimmed_View(creator, std::strlen(creator)));
  for (const Private& p : r.privates)
    if (p.creator == key && p.parser == parser) return 1;
  r.privates.push_back({key, parser});
  return 1;
}

void DICOM_Attribute_List_Cleanup() {
  // The lists keep their room: the next read registers as many again.
  Registry& r = Mine();
  r.groups.clear();
  r.spi.clear();
  if (!r.privates.empty()) std::swap(r.privates, r.replay);
  r.privates.clear();
  r.in_step = true;
}

Kest_Image** DICOM_Attribute_Parse(Message_Owner window, DICOM_Root* root, DICOM_List* list,
                                   Kest_Image** records) {
  Walk walk;
  Walk_Room room;
  // The attributes as they are now: parsers may add or delete attributes of
  // the list they are called for, and deleted ones stay allocated (marked)
  // until the outermost walk ends.
  std::vector<DICOM_List*>& nodes = room->nodes;
  nodes.clear();
  for (DICOM_List* n = list; n; n = n->next) nodes.push_back(n);
  if (root) root->last_added = nullptr;
  // The registrations as they are now (a parser may register more; they
  // serve the next walk).
  Lists& reg = room->reg;
  reg = Mine();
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
      if (*p.creator != creator || n->dead) continue;
      records = p.parser(window, root, n, records);
      if (records == nullptr) return nullptr;
    }
  }
  return records;
}
