// The program's own decoder of Huffman JPEG streams: sequential DCT
// (baseline and extended, 8- or 12-bit samples) and lossless (2 to 16
// bits), used when the platform decoder cannot take a stream. Every call has its own state, so thumbnails may be
// decoded on several threads at once.
#pragma once

#include <cstdarg>
#include <cstdint>

// A message function: a printf format and its arguments.
using Jpeg_Message_Fct = void (*)(const char* format, va_list args);

// [any thread] The message functions of the calling thread (NULL silences
// that kind). Errors accompany a failed decode, warnings findings that do
// not stop it, traces dumps at the trace level given to the decode.
void Jpeg_Set_Error_Callback(Jpeg_Message_Fct fct);
void Jpeg_Set_Warning_Callback(Jpeg_Message_Fct fct);
void Jpeg_Set_Trace_Callback(Jpeg_Message_Fct fct);

// [any thread] Decodes `length` bytes of a JPEG stream. Answers a new
// buffer (C allocator; the caller frees it) of height × width × components
// × bytes samples, rows top to bottom and components interleaved, 16-bit
// samples most significant byte first; or NULL after an error message.
// Three-component DCT frames are converted from YCbCr to R, G, B bytes;
// lossless frames keep their components as coded. A frame of 0 lines takes
// its height from the DNL segment after its first scan. A
// stream whose entropy-coded data ends early answers what was decoded (the
// rest zero) after a warning.
uint8_t* Jpeg_Decode_Memory(const uint8_t* data, int length, int* width, int* height, int* components,
                            int* bytes, char trace_level);
