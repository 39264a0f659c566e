// The one decoder of lossless JPEG scans (ITU-T T.81 process 14: Huffman
// DC tables, predictors 1-7, restart intervals) behind both entry points
// that take them: the DICOM lossless decoder (`JPEG_Lossless_Image`) and
// the program's own JPEG decoder (`Jpeg_Decode_Memory`). The entry points
// differ in what they do with damaged data and in how they compensate the
// encoder faults met in the field; each hands its `Rules` and speaks
// through its own `Voice`, so every message stays in its own words.
//
// Contract: reads only data[start, end); writes only the planes it is
// given (width × height samples each, which need not be zeroed: after a
// decode that did not fail every sample is written, and one the data does
// not hold reads 0); keeps no state between calls; any thread. Samples are written before the point transform is undone
// (that is the entry point's choice).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/dicom/jpeg_huffman.h"

namespace ljpeg {

// One scan component: its samples in MDU order (an MDU holds h × v of
// them; one sample an MDU in a single-component scan).
struct Plane {
  uint16_t* samples = nullptr;  // width × height, owned by the caller
  int width = 0, height = 0;    // mdus_x × h by mdus_y × v
  int h = 1, v = 1;
  const jpeg_huff::Table* table = nullptr;
};

struct Scan {
  const uint8_t* data = nullptr;
  std::size_t start = 0, end = 0;  // entropy-coded data from `start`; `end` bounds every read
  int precision = 0, al = 0;       // P and the point transform
  int ss = 1;                      // predictor
  int restart = 0;                 // MDUs per restart interval, 0 for none
  int mdus_x = 0, mdus_y = 0;
  int ns = 0;
  Plane plane[4];
  bool ge = false;  // a scan of the GE table fault (see Rules)
};

// A scan of `ns` components over data[start, end); the caller sets the MDU
// grid and the planes.
inline Scan Make_Scan(const uint8_t* data, std::size_t start, std::size_t end, int precision, int al, int ss,
                      int restart, int ns, bool ge) {
  Scan sc;
  sc.data = data;
  sc.start = start;
  sc.end = end;
  sc.precision = precision;
  sc.al = al;
  sc.ss = ss;
  sc.restart = restart;
  sc.ns = ns;
  sc.ge = ge;
  return sc;
}

// What a marker met inside an interval, or a restart boundary without its
// marker, does to the scan.
enum class Restart_Rule {
  // Intervals are whole MDU rows (else the scan is refused). A marker met
  // inside an interval ends the scan there (the end of the data or EOI
  // still answers what was decoded); an invalid code ends its interval and
  // is answered in `Result::bad_code`; the next interval starts at the next
  // marker, and a wrong RST number is warned of once. Fill bytes before a
  // marker are passed over.
  Cut,
  // Intervals of any length. A marker met inside an interval loses the
  // rest of it; at a boundary without its RST marker the data is searched
  // for the next one and the intervals up to it are lost; an invalid code
  // fails the scan; the end of the data or EOI inside the data ends it. A
  // fill byte inside the data ends it as a marker does.
  Resync,
};

// Category 16 carries no extra bits (T.81 H.1.2.2), but one encoder writes
// 16 after it. Which reading a scan gets:
enum class Cat16_Rule {
  // The extra bits, unless the scan's first difference of a 16-bit frame
  // is of category 16 and its 16 extra bits, taken as a difference, lie
  // more than 6000 from the first prediction (the first sample of such a
  // frame is then 0, and one encoder's difference there is -32768 exactly);
  // then the standard reading. When category 16 was seen, the reading
  // whose scan does not end at a marker gives way to the other one, and a
  // reading that ends at a marker but spans more than 10000 grey levels to
  // the other one when that spans less.
  First_Value,
  // The standard reading; the faulty one is kept when the standard reading
  // does not end at a marker and it does. A category-16 code read from past
  // the end of the data or EOI is not one.
  Scan_End,
};

struct Rules {
  Restart_Rule restart = Restart_Rule::Cut;
  Cat16_Rule cat16 = Cat16_Rule::First_Value;
  // Predictors 5-7 of one encoder work on samples taken as signed 16-bit
  // values: tried again so when the unsigned reading spans over 50000 levels.
  bool signed_retry = false;
  // GE scans (one component naming a DC table that is not defined while
  // table 0 is) subtract their differences. The first sample of a line is
  // predicted by 0 (true) or by the sample decoded just before it (false);
  // with `ge_ss2_left`, predictor 2 predicts from the left.
  bool ge_first_column_zero = false;
  bool ge_ss2_left = false;
};

// What the decoder met, for the entry point to say in its own words.
enum class Event {
  Stopped,            // a read used bits past a marker or the end: a = marker code, -1 at the end
  Bad_Code,           // invalid Huffman code: a = longest length, b = its code there, c = maxcode there
  Bad_Category,       // a = category above 16
  Data_Left,          // coded bytes after the last sample of an interval: a = how many in all, b = the
                      // marker after the first of them
  Sample,             // a = sample written, b = prediction, c = difference (only with Voice::samples)
  Huffman_Try,        // a = code so far, b = its length, c = maxcode there (only with Voice::samples)
  Huffman_Code,       // a = code, b = value (only with Voice::samples)
  Not_Whole_Rows,     // a = restart interval, b = MDUs a row
  Restart_Marker,     // Cut: a = marker met between intervals
  Restart_Count,      // Cut: the first wrong RST number
  Resync_Counter,     // Resync: the RST marker carries the wrong number
  Resync_Other,       // Resync: another marker where the RST marker belongs
  Resync_Search,      // Resync: no RST marker there; searching
  Resync_At_End,      // Resync: no RST marker up to the end
  Resync_Found,       // Resync: a = the next expected count, b = the marker's number
  Range,              // a = unsigned min, b = unsigned max, c = signed min, d = signed max
  Attempt_Failed,     // First_Value: one reading of the scan gave nothing usable
  Cat16_First_Code,   // First_Value: a = the first difference's category (16-bit frames)
  Cat16_First_Value,  // First_Value: a = precision, b = its difference, c = the first prediction, d = their distance
  Cat16_Detected,     // First_Value: that distance chose the standard reading
  Cat16_Suspect,      // First_Value: a = span of a reading that ended at a marker
  Cat16_Retry,        // First_Value: reading again; a = 1 for the standard reading
  Cat16_New_Range,    // First_Value: a = span of the other reading
  Cat16_Back,         // First_Value: back to the first reading
  Cat16_Not_Ended,    // First_Value: a reading did not end at a marker; a = 1 for the standard one
  Cat16_Possible,     // First_Value: the reading with the extra bits failed outright
  Cat16_Second,       // First_Value: reading again after a failure
  Cat16_Standard,     // First_Value: the standard reading was kept
  Cat16_Kept,         // Scan_End: the extra bits were kept
  Signed_Suspect,     // a = span of the unsigned reading
  Signed_New_Range,   // a = span of the signed reading
  Signed_Kept,
  Signed_Back,
};

// What a reading met in the data (a stop, an invalid code, restart markers,
// bytes left over) is said only for the reading kept: the findings of a
// reading given up for another (the category-16 or signed-predictor
// retries) are not said, so a whole stream read the second way draws no
// warning about damage it does not have. The other events are said as they
// happen.
class Voice {
 public:
  virtual ~Voice() = default;
  virtual void Say(Event e, int a = 0, int b = 0, int c = 0, int d = 0) = 0;
  // Whether `e` would be said at all now: the decoder passes over work done
  // only to say it (the range of a plane that nothing else needs).
  virtual bool Hears(Event) const { return true; }
  // Whether every sample and Huffman step is to be reported; slower.
  bool samples = false;
};

enum class Status {
  Failed,     // nothing usable: the caller drops the planes
  Decoded,    // every interval read (some may have lost samples, said so)
  Cut_Short,  // the data or EOI ended inside the scan; the planes hold what was decoded
};

struct Result {
  Status status = Status::Failed;
  // Resync: the byte after the last one the scan used. Cut: the next
  // marker after the last interval read (the scan's end for the caller).
  std::size_t end = 0;
  // The byte after the last one whose bits the scan used (its last interval
  // read): a marker must follow for the reading to be whole.
  std::size_t used = 0;
  bool extra16 = false;       // the faulty category-16 reading was kept
  bool signed_pred = false;   // the signed predictor reading was kept
  // Cut: an interval ended at a code its table does not hold (or a value
  // that is no category); its samples after it read 0.
  bool bad_code = false;
  // The code after the table's last (jpeg_huff::Table::extra_code) was read.
  bool extra_code = false;
  // Coded bytes between the last sample's bits and the marker after them,
  // over every interval read (fill bytes before a marker not counted).
  std::size_t left = 0;
  // Every interval read, no invalid code, nothing left over, and the scan's
  // data ends where its last sample does.
  bool whole = false;
};

// Decodes the scan into its planes by the rules.
Result Decode(const Scan& scan, const Rules& rules, Voice& voice);

}  // namespace ljpeg
