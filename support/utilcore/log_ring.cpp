/*
 * Carries text lines from any number of threads to one reader through a fixed ring. A writer
 * claims an index, moves that line's state to Line_Writing, copies, and publishes it as
 * Line_Ready; the reader takes a ready line through Line_Reading to Line_Empty and then advances
 * its index. The indices settle the order, while the states alone protect the bytes.
 */
#include "support/utilcore/log_ring.h"

#include <atomic>
#include <cstring>
#include <thread>

char T_Buf[T_Buf_Lines][T_Buf_Line_Size];
// std::atomic_ref needs this alignment, which a plain uint16_t need not have on every platform.
alignas(std::atomic_ref<uint16_t>::required_alignment) uint16_t T_Buf_Write = 0;
alignas(std::atomic_ref<uint16_t>::required_alignment) uint16_t T_Buf_Read = 0;

namespace {

// Each line's state keeps readers off a line while it is written and writers
// off it while it is read, so a lapped line is overwritten whole, never torn.
enum : uint8_t { Line_Empty, Line_Writing, Line_Ready, Line_Reading };
std::atomic<uint8_t> Line_State[T_Buf_Lines];

uint16_t Take_Line() {
  std::atomic_ref<uint16_t> write(T_Buf_Write);
  uint16_t index = write.load();
  // A failed exchange reloads `index`, so the next try starts from the current value. The wrap is
  // part of the exchange: 127 is followed by 0, and no thread sees 128.
  while (!write.compare_exchange_weak(index, static_cast<uint16_t>((index + 1) % T_Buf_Lines))) {
  }
  return static_cast<uint16_t>(index % T_Buf_Lines);
}

std::size_t Bounded_Length(const char* text, std::size_t max) {
  const void* end = std::memchr(text, '\0', max);
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : max;
}

}  // namespace

int T_Buf_Put_Line(const char* text) {
  uint16_t line = Take_Line();
  std::atomic<uint8_t>& state = Line_State[line];
  for (;;) {
    uint8_t seen = state.load();
    // A line still marked Line_Ready may be taken too; this is how a lapping writer replaces
    // unread text.
    if (seen != Line_Writing && seen != Line_Reading &&
        state.compare_exchange_weak(seen, Line_Writing, std::memory_order_acquire))
      break;
    std::this_thread::yield();  // another copy of this line is under way; it is short
  }
  std::size_t n = text ? Bounded_Length(text, T_Buf_Line_Size - 1) : 0;
  if (n) std::memcpy(T_Buf[line], text, n);
  T_Buf[line][n] = '\0';
  state.store(Line_Ready, std::memory_order_release);
  return line;
}

int T_Buf_Get_Line(char* out, std::size_t size) {
  std::atomic_ref<uint16_t> read(T_Buf_Read);
  std::atomic_ref<uint16_t> write(T_Buf_Write);
  uint16_t index = read.load();
  if (index == write.load()) return 0;
  uint16_t line = static_cast<uint16_t>(index % T_Buf_Lines);
  std::atomic<uint8_t>& state = Line_State[line];
  uint8_t expected = Line_Ready;
  // Fails when a writer has claimed the line but not finished it. T_Buf_Read is not advanced, so
  // the next call tries the same line again.
  if (!state.compare_exchange_strong(expected, Line_Reading, std::memory_order_acquire)) return 0;
  // With no output buffer the line is still consumed. Otherwise one byte is kept for the
  // terminator: a `size` of 100 copies at most 99.
  if (out && size) {
    std::size_t max = size - 1 < T_Buf_Line_Size - 1 ? size - 1 : T_Buf_Line_Size - 1;
    std::size_t n = Bounded_Length(T_Buf[line], max);
    std::memcpy(out, T_Buf[line], n);
    out[n] = '\0';
  }
  state.store(Line_Empty, std::memory_order_release);
  read.store(static_cast<uint16_t>((line + 1) % T_Buf_Lines));
  return 1;
}
