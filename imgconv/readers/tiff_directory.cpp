// The bounded walk of a TIFF file's directory chain.
#include "imgconv/readers/tiff_directory.h"

#include <set>

#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"

// Integer types are tried first through Tiff_Integers; only when that gives nothing are the
// rational and floating types decoded here. *v is left alone when the answer is false.
bool Tiff_First_Real(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order, double* v) {
  const std::vector<int64_t> whole = Tiff_Integers(e, data, order);
  if (!whole.empty()) {
    *v = static_cast<double>(whole[0]);
    return true;
  }
  const uint8_t* p = data.data();
  switch (e.type) {
    case Tiff_Rational: case Tiff_SRational: {
      if (data.size() < 8) return false;
      // The type decides whether both halves are read as signed or unsigned. 300 over 4 gives 75,
      // and a zero denominator gives 0.0 with a true answer.
      const bool u = e.type == Tiff_Rational;
      const double num = u ? double(Get_UInt(order, p)) : double(Get_Int(order, p));
      const double den = u ? double(Get_UInt(order, p + 4)) : double(Get_Int(order, p + 4));
      *v = den != 0 ? num / den : 0.0;
      return true;
    }
    case Tiff_Float:
      if (data.size() < 4) return false;
      *v = Get_Float(order, p);
      return true;
    case Tiff_Double:
      if (data.size() < 8) return false;
      *v = Get_Double(order, p);
      return true;
    default: return false;
  }
}

// For each directory the hooks run in a fixed order: directory, entry for each entry, then
// directory_end. *order is set before the first of them, so a hook may use it.
Tiff_Walk_End Tiff_Walk(Reader_Input& input, int* order, const Tiff_Walk_Hooks& hooks) {
  const Message_Owner window = input.window();
  uint8_t head[8];
  if (input.size() < 8) return Tiff_Walk_End::Not_Tiff;
  if (!input.Seek(0) || !input.Read(head, 8)) return Tiff_Walk_End::Failed;
  const int o = Tiff_Byte_Order(head);
  if (o < 0) return Tiff_Walk_End::Not_Tiff;
  *order = o;
  uint32_t at = Get_UInt(o, head + 4);
  Error_Fct(window, Level_Trace_4, "TIFF dir start at: %08x", at);
  const uint64_t size = input.size();
  std::set<uint32_t> seen;
  std::vector<uint8_t> dir;
  while (at != 0) {
    // Offsets already visited are kept because a chain, or a jump asked for by a hook, can lead
    // back to an earlier directory and never end. A repeat counts as the chain's end, not as a
    // failure.
    if (!seen.insert(at).second) {
      Error_Fct(window, Level_Trace, "TIFF: IFD:%08x is read twice (a looping chain)!", at);
      return Tiff_Walk_End::Chain_End;
    }
    // Widened to 64 bits, since an offset near 0xFFFFFFFF plus 2 would wrap and pass.
    if (size < static_cast<uint64_t>(at) + 2) {
      Error_Fct(window, Level_Trace, "TIFF: IFD:%08x is outside file!", at);
      return Tiff_Walk_End::Ifd_Outside;
    }
    uint8_t n_bytes[2];
    if (!input.Seek(at) || !input.Read(n_bytes, 2)) return Tiff_Walk_End::Failed;
    const int n = Get_UShort(o, n_bytes);
    Error_Fct(window, Level_Trace_4, "TIFF dir nb entries: %d", n);
    // Called before the entries are checked against the file size, so the hook may be told a count
    // the file cannot hold.
    if (hooks.directory) hooks.directory(at, n);
    // The 6 bytes are the entry count before the entries and the offset of the next directory
    // after them.
    if (size < static_cast<uint64_t>(at) + 6 + uint64_t{Tiff_Entry_Size} * n) {
      Error_Fct(window, Level_Trace, "TIFF: Dir data is outside file!");
      return Tiff_Walk_End::Dir_Outside;
    }
    dir.resize(uint64_t{Tiff_Entry_Size} * n + 4);
    if (!input.Read(dir.data(), dir.size())) return Tiff_Walk_End::Failed;
    // Taken before the entries are visited, so that a jump can replace it.
    uint32_t next = Get_UInt(o, dir.data() + uint64_t{Tiff_Entry_Size} * n);
    for (int i = 0; i < n; ++i) {
      const Tiff_Entry e = Tiff_Entry_At(dir.data() + uint64_t{Tiff_Entry_Size} * i, o);
      Error_Fct(window, Level_Trace, "    [%2d] -> tag:%5d=0x%04x, %3d %s, offset:%08x", i, e.tag, e.tag,
                static_cast<int>(e.count), Tiff_Type_Name(e.type), e.field);
      const uint64_t length = Tiff_Data_Length(e);
      // Data of up to 4 bytes sits in the field itself; longer data lies at the offset the field
      // gives. Subtracting avoids an overflowing sum: in a 1000-byte file, 200 bytes at 900 fail
      // because only 100 remain.
      if (length > 4 && (e.field > size || length > size - e.field)) {
        const uint64_t got = e.field < size ? size - e.field : 0;
        Reader_Report_End_Of_File(window, input.module(), __LINE__, got, length, input.name());
        return Tiff_Walk_End::Failed;
      }
      const Tiff_Visit v = hooks.entry ? hooks.entry(e, i) : Tiff_Visit::Go_On;
      if (v == Tiff_Visit::Stop) return Tiff_Walk_End::Stopped;
      // The rest of this directory is skipped and its own next offset dropped. directory_end still
      // runs, and a field of 0 ends the walk.
      if (v == Tiff_Visit::Jump_To_Field) {
        next = e.field;
        break;
      }
    }
    if (hooks.directory_end && hooks.directory_end() == Tiff_Visit::Stop) return Tiff_Walk_End::Stopped;
    at = next;
  }
  return Tiff_Walk_End::Chain_End;
}

void Tiff_Listing_Open(Message_Owner window) {
  Error_Fct(window, Flag_Error_Report, "--------------- Raw TIFF dir ---------------");
}

void Tiff_Listing_Directory(Message_Owner window, uint32_t at, int entries) {
  Error_Fct(window, Flag_Error_Report,
            "TIFF: dir at " STYLE_BLUE "%08x" STYLE_BLACK " has " STYLE_BLUE "%d" STYLE_BLACK " entries", at, entries);
}

void Tiff_Listing_Close(Message_Owner window) {
  Error_Fct(window, Flag_Error_Report, "TIFF: dir end");
  Error_Fct(window, Flag_Error_Report, "--------------- ------------ ---------------");
}

void Tiff_Stool_Header(Reader_Input& input) {
  const Message_Owner window = input.window();
  Tiff_Listing_Open(window);
  // Captured by reference: Tiff_Walk fills it from the file's head before the entry hook reads it.
  int order = 0;
  std::vector<uint8_t> data;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t at, int n) { Tiff_Listing_Directory(window, at, n); };
  hooks.entry = [&](const Tiff_Entry& e, int index) {
    // Data that cannot be had ends the walk, but the closing lines are still written because the
    // walk's result is ignored.
    if (!Tiff_Entry_Data(input, e, &data)) return Tiff_Visit::Stop;
    Tiff_Dump_Entry(window, index, e, data, order);
    return Tiff_Visit::Go_On;
  };
  (void)Tiff_Walk(input, &order, hooks);
  Tiff_Listing_Close(window);
}
