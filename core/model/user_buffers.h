#pragma once
// A tree node's user buffers: ids and the buffers they name, in the order
// they were first set. The table takes no lock: its node's object mutex
// guards it.
#include <cstdint>

class Vorlan_Buffer;

class User_Buffer_Table {
 public:
  // Called with the owner and the id of each buffer freed by Delete or Cleanup.
  using Forget_Fct = void (*)(void* owner, std::uint32_t id);

  User_Buffer_Table() = default;
  ~User_Buffer_Table() { Clear(); }
  User_Buffer_Table(const User_Buffer_Table&) = delete;
  User_Buffer_Table& operator=(const User_Buffer_Table&) = delete;

  int Count() const { return nb_; }
  Vorlan_Buffer* Get(std::uint32_t id) const;
  // Names `buffer` with `id` (replacing the entry of that id, whose buffer
  // the caller owns); 0 when the table cannot grow.
  int Set(std::uint32_t id, Vorlan_Buffer* buffer);
  // Deletes the buffer of `id`; 0 when there is none.
  int Delete(std::uint32_t id, Forget_Fct forget = nullptr, void* owner = nullptr);
  // Deletes the unlocked buffers of priority `level`; answers the bytes freed.
  std::uint64_t Cleanup(std::uint16_t level, Forget_Fct forget = nullptr, void* owner = nullptr);
  // Sum of the sizes of all buffers.
  std::uint64_t Memory() const;
  // One trace line per buffer (only `id` unless 0), after `indent`.
  void Stool(int level, const char* indent, std::uint32_t id) const;
  // Deletes every buffer and empties the table.
  void Clear();

 private:
  int Find(std::uint32_t id) const;
  void Erase(int pos);

  int nb_ = 0;
  std::uint32_t* id_ = nullptr;
  Vorlan_Buffer** pt_ = nullptr;
};
