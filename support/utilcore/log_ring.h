// The ring through which threads other than the GUI thread reach the text
// window: 128 lines of 1,024 bytes. Writers take a line each with an atomic
// increment of T_Buf_Write, so two writers never share a line; the GUI thread
// drains lines from T_Buf_Read. The ring is lossy: writers that lap the GUI
// thread overwrite the oldest unread lines.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int T_Buf_Lines = 128;
constexpr int T_Buf_Line_Size = 1024;

// The lines. Read them only through T_Buf_Get_Line, which knows whether a
// line is complete.
extern char T_Buf[T_Buf_Lines][T_Buf_Line_Size];
// Next line a writer takes; advanced only by T_Buf_Put_Line, wraps at 128.
extern uint16_t T_Buf_Write;
// Next line the GUI thread shows; advanced only by T_Buf_Get_Line, wraps at 128.
extern uint16_t T_Buf_Read;

// [any thread] Copies `text` (at most 1,023 bytes, always terminated, NULL as
// an empty line) into the next line. Answers the line's index.
int T_Buf_Put_Line(const char* text);

// [gui thread] Copies the oldest unread line into `out` (at most `size`
// bytes, always terminated) and advances T_Buf_Read. Answers 1 when a line
// was copied, 0 when none is ready (the ring is empty, or the writer of the
// next line has not finished it; it posts its own wake-up when it has).
int T_Buf_Get_Line(char* out, std::size_t size);
