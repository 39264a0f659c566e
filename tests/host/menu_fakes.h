// Fake plug-ins for the menu tests: up to 80 records whose entry points
// answer from per-slot tables (name, sort key, panel height, kind word,
// Ctrl_Create state) and log the calls they receive, installed into the
// core's module tables category by category.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"

namespace menutest {

inline constexpr int Slot_Nb = 80;

struct Slot {
  std::string name, key;
  bool has_sort = false;
  int height = 40, kind = 1, create = 1, open_result = 1, query = 0;
};
inline std::array<Slot, Slot_Nb> Slots;
inline std::vector<std::string> Calls;  // "Open A 0", "Close A", "Show A", "Hide A"

template <int N>
const char* Reg(int) { return Slots[N].name.c_str(); }
template <int N>
const char* Srt() { return Slots[N].key.c_str(); }
template <int N>
int Ctrl_Reg(int* kind) {
  if (kind) *kind = Slots[N].kind;
  return Slots[N].height;
}
template <int N>
int Create(Win_Handle, int, int) { return Slots[N].create; }
template <int N>
int Open(int id) {
  Calls.push_back("Open " + Slots[N].name + " " + std::to_string(id));
  return Slots[N].open_result;
}
template <int N>
int Close() {
  Calls.push_back("Close " + Slots[N].name);
  return 1;
}
template <int N>
int Show() {
  Calls.push_back("Show " + Slots[N].name);
  return 1;
}
template <int N>
int Hide() {
  Calls.push_back("Hide " + Slots[N].name);
  return 1;
}
template <int N>
int Query() { return Slots[N].query; }

template <int N>
Module_Functions Make() {
  Module_Functions m;
  std::memset(&m, 0, sizeof m);
  m.Register = Reg<N>;
  if (Slots[N].has_sort) m.Sort = Srt<N>;
  m.Ctrl_Register = Ctrl_Reg<N>;
  m.Ctrl_Create = Create<N>;
  m.Ctrl_Open = Open<N>;
  m.Ctrl_Close = Close<N>;
  m.Ctrl_Show = Show<N>;
  m.Ctrl_Hide = Hide<N>;
  m.Ctrl_Query = Query<N>;
  return m;
}

template <std::size_t... I>
Module_Functions Make_At(int n, std::index_sequence<I...>) {
  Module_Functions m{};
  ((static_cast<int>(I) == n ? (m = Make<static_cast<int>(I)>(), 0) : 0), ...);
  return m;
}

// The fake plug-ins of every category; the tables are emptied on destruction.
class Plugins {
 public:
  Plugins() {
    for (Slot& s : Slots) s = Slot();
    Calls.clear();
  }
  ~Plugins() {
    for (int c = 0; c < Module_Table_Nb; ++c) {
      Module_Vorlan_Pt[c] = nullptr;
      Module_Vorlan_Nb[c] = 0;
    }
  }
  Plugins(const Plugins&) = delete;
  Plugins& operator=(const Plugins&) = delete;

  // Adds a plug-in to `category`; a key of nullptr means no Sort entry.
  // Answers its slot. Call Install() once every plug-in is added.
  int Add(int category, const char* name, const char* key = nullptr, int height = 40) {
    const int n = next_++;
    Slots[n].name = name;
    Slots[n].has_sort = key != nullptr;
    Slots[n].key = key ? key : "";
    Slots[n].height = height;
    pending_.push_back({category, n});
    return n;
  }
  void Install() {
    records_.reserve(pending_.size());
    for (auto [category, n] : pending_) records_.push_back(Make_At(n, std::make_index_sequence<Slot_Nb>()));
    for (int c = 0; c < Module_Table_Nb; ++c) tables_[c].clear();
    for (std::size_t i = 0; i < pending_.size(); ++i) tables_[pending_[i].first].push_back(&records_[i]);
    for (int c = 0; c < Module_Table_Nb; ++c) {
      Module_Vorlan_Pt[c] = tables_[c].empty() ? nullptr : tables_[c].data();
      Module_Vorlan_Nb[c] = static_cast<std::uint16_t>(tables_[c].size());
    }
  }
  Module_Functions* Record(int slot) {
    for (std::size_t i = 0; i < pending_.size(); ++i)
      if (pending_[i].second == slot) return &records_[i];
    return nullptr;
  }

 private:
  int next_ = 0;
  std::vector<std::pair<int, int>> pending_;
  std::vector<Module_Functions> records_;
  std::vector<Module_Functions*> tables_[Module_Table_Nb];
};

}  // namespace menutest
