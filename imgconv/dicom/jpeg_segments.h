// The one reader of JPEG marker segments (ITU-T T.81 B.2: frame, Huffman
// tables, scan, restart interval) behind every JPEG entry point of the
// program: the marker analysis and the lossless decoder of the DICOM
// codecs, and the program's own decoder. Each reader checks a segment field
// by field before anything is stored. The entry points differ in how
// strict they are (a `Rules` record each) and say every finding in their
// own words (a `Voice` each); the walk over markers and what each does with
// a marker stays with the entry point.
//
// Contract: reads only data[at, end); writes only the output it is given,
// and only when the segment is sound (Huffman tables one by one, as read);
// keeps no state between calls; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/dicom/jpeg_huffman.h"

namespace jpeg_seg {

enum class Seg { SOF, DHT, SOS, DRI };

// What a reader met. The values a, b, c, d of each are named beside it.
enum class Note {
  Enter,           // before anything is read
  Read,            // the length field is sound: a = segment length
  Frame_Done,      // a = P, b = Y, c = X, d = Nf
  Table_Done,      // one Huffman table stored: a = values, b = Tc, c = Th
  Scan_Done,       // a = Ns, b = Ss, c = Al
  Restart_Done,    // a = segment length, b = Ri
  GE,              // a one-component scan names the missing DC table 1 (taken as 0)
  Reassign,        // a scan selector names no frame component: a = index, b = selector
  // Faults; every one but Restart_Length ends the segment unread.
  Cut,             // no room for the length field: a = offset
  Length,          // a = length field, b = offset of the field
  Second_Frame,
  Frame_Length,    // a = length against Nf
  Precision,       // a = P, b = frame type
  Components,      // a = Nf (SOF) or Ns (SOS)
  Width,
  Height,
  Duplicate,       // a = component id
  Sampling,        // a = index, b = H, c = V
  Quant_Slot,      // a = index, b = Tq
  Table_Short,     // a = bytes left in the segment
  Table_Slot,      // a = the Tc/Th byte, b = Tc, c = Th
  Table_Values,    // a = values
  Table_Codes,     // a = Tc, b = Th, c = the length that overflowed
  No_Frame,
  Scan_Length,     // a = length against Ns
  Selector,        // a = selector naming no frame component
  Table_Ref,       // a = index, b = Td, c = Ta
  Range,           // a = which ('s' Ss, 'e' Se, 'h' Ah, 'l' Al), b = value
  Restart_Length,  // a = length (not 4); the interval is read when it is there
};

class Voice {
 public:
  virtual ~Voice() = default;
  virtual void Say(Seg seg, Note note, int a = 0, int b = 0, int c = 0, int d = 0) = 0;
  // The height of a frame whose header gives 0 lines, from a DNL segment
  // after its first scan (T.81 B.2.5), the frame header ending at `after`;
  // 0 when there is none or the entry point takes none.
  virtual int Dnl_Height(std::size_t after) { (void)after; return 0; }
};

struct Rules {
  // Least length of a SOF, DHT, SOS and DRI segment (the length field's 2 at least).
  unsigned least[4] = {2, 2, 2, 2};
  // SOF and SOS lengths must be what their counts say (else: at least), and a
  // DRI's 4.
  bool exact_lengths = false;
  bool dct_8_or_12 = false;        // DCT frames of 8 or 12 bits only (else 2 to 16 for all)
  bool one_frame = false;          // a second SOF is refused
  bool unique_ids = false;         // frame component ids must differ
  bool quant_first = false;        // a component's Tq is checked before its sampling factors
  bool all_ones_code = false;      // the all-ones code of a full length decodes to jpeg_huff::Extra_Value
  // Tables are kept under their destination whatever their class (the
  // lossless decoders use one class); a table of class 1 replaces the one
  // there without making it a defined DC table.
  bool class_ignored = false;
  bool empty_tables_defined = true;  // a table without codes counts as defined
  bool need_frame = false;         // a scan before any frame is refused
  bool strict_selectors = false;   // a selector naming no component is refused (else taken as a position)
  bool range_checks = false;       // Ss, Se, Ah and Al checked against T.81's ranges
  bool ge_lossless_only = false;   // the GE table fault is looked for in lossless frames only
  bool ge_first = false;           // ... before the scan's other fields are checked (else after its selectors and tables)
};

struct Component {
  int id = 0, h = 1, v = 1, tq = 0;
};

struct Frame {
  int type = 0;  // the SOF marker's low nibble (0xF0: JPEG-LS)
  int precision = 0, rows = 0, columns = 0, nf = 0;
  Component comp[4];
  int hmax = 1, vmax = 1;
};

struct Scan_Header {
  int ns = 0;
  int comp[4] = {};  // frame component index of each scan component
  int td[4] = {}, ta[4] = {};
  int ss = 0, se = 0, ah = 0, al = 0;
  bool ge = false;
};

// Each reader takes the segment whose length field is at data[at] (`end`
// bounds it) and answers the segment's length, or 0 after a fault said.
int Read_SOF(const uint8_t* data, std::size_t at, std::size_t end, int type, bool had_frame, const Rules& rules,
             Voice& voice, Frame* out);
int Read_DHT(const uint8_t* data, std::size_t at, std::size_t end, const Rules& rules, Voice& voice,
             jpeg_huff::Table dc[4], jpeg_huff::Table ac[4]);
// `frame` NULL: no frame yet. `lossless`: the frame is SOF3.
int Read_SOS(const uint8_t* data, std::size_t at, std::size_t end, const Frame* frame, bool lossless,
             const jpeg_huff::Table dc[4], const Rules& rules, Voice& voice, Scan_Header* out);
int Read_DRI(const uint8_t* data, std::size_t at, std::size_t end, const Rules& rules, Voice& voice, int* restart);

// The next marker at or after `pos`: passes over bytes that are not 0xFF
// and fill bytes (0xFF before 0xFF). Answers false at the end; else sets
// *at to the marker's 0xFF and *code to the byte after it (0x00 included:
// what a stuffed byte met outside a scan means is the caller's).
bool Next_Marker(const uint8_t* data, std::size_t end, std::size_t pos, std::size_t* at, int* code);

}  // namespace jpeg_seg
