// The walk of a TIFF file's directory chain by our own bounded reads (not by
// libtiff), over the entries of tiff_entries.h: the format probe, the raw
// directory listing and the header fill of pictures whose pixels another
// decoder reads all use it.
//
// Every offset and count taken from the file is checked against the bytes
// there before anything is read, an entry whose data runs past the end is a
// short read, and a chain that comes back to a directory already seen ends
// the walk (a looping chain would never end).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_entries.h"

// The first value of a numeric entry as a real: the integer types,
// RATIONAL, SRATIONAL, FLOAT and DOUBLE. False for other types or no data.
[[nodiscard]] bool Tiff_First_Real(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order, double* value);

// What a visitor asks the walk to do after an entry.
enum class Tiff_Visit {
  Go_On,         // next entry
  Stop,          // end the walk now
  Jump_To_Field  // end this directory; go on at the directory the entry's value names
};

// How a walk ended.
enum class Tiff_Walk_End {
  Chain_End,    // the chain's last directory was read (or a loop was met)
  Stopped,      // a visitor asked
  Ifd_Outside,  // a directory offset past the data (traced at level 11)
  Dir_Outside,  // a directory's entries past the data (traced at level 11)
  Failed,       // a read failure or an entry's data past the end (reported)
  Not_Tiff      // no TIFF mark (nothing written)
};

struct Tiff_Walk_Hooks {
  // Once a directory's entry count is read: its offset and the count (also
  // for a directory whose entries then prove to lie past the data).
  std::function<void(uint32_t at, int entries)> directory;
  // Each entry with its index in its directory; its data lies in the input.
  std::function<Tiff_Visit(const Tiff_Entry& e, int index)> entry;
  // Once a directory's entries are all visited (also when one of them asked
  // to jump), before the walk goes on: Stop ends the walk there.
  std::function<Tiff_Visit()> directory_end;
};

// Walks the chain of the opened `input` from the first directory; *order
// receives the file's byte order (also when the walk fails later).
Tiff_Walk_End Tiff_Walk(Reader_Input& input, int* order, const Tiff_Walk_Hooks& hooks);

// The lines of the raw directory listing at Flag_Error_Report, shared by the
// listing below and the uncompressed reader's own: its banner, a
// directory's line and its closing lines.
void Tiff_Listing_Open(Message_Owner window);
void Tiff_Listing_Directory(Message_Owner window, uint32_t at, int entries);
void Tiff_Listing_Close(Message_Owner window);

// The raw directory listing at Flag_Error_Report (the walk's own trace and
// bound lines included). Changes nothing.
void Tiff_Stool_Header(Reader_Input& input);
