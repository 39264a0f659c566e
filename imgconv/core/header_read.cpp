// The header read pipeline, the list resize used by list readers and the
// identity key of a record.
#include "imgconv/core/header_read.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <sys/stat.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_postproc.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/read_texts.h"
#include "imgconv/core/reader_table.h"
#include "imgconv/core/rules.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Turns one file or memory stream into a null-terminated list of completed records.
// Kest_Image_Header_Read creates the first record, fixes its input and format, and hands the list
// to the reader for that format. For some formats it then follows the chain of further data sets,
// and it checks the result before post-processing each record and giving it an identity. Readers
// may move the list or replace its records, so pointers are fetched again after each such call. A
// failed read frees what it still holds and returns null.
constexpr char Source_Name[] = "conv_header_read";

// The watch file of one read: closed whatever way the read ends.
class Watch_File {
 public:
  // The list may already be gone at this point, so no record is touched. A path that hands the
  // list on has to call Close with it first, or the records would keep a pointer to a closed file.
  ~Watch_File() { Close(nullptr); }
  void Open(Kest_Image* record) {
    if (Flag_Watch == nullptr || Flag_Watch[0] == '\0') return;
    file_ = std::fopen(Flag_Watch, "w");
    // A watch file that cannot be created only switches the logging off; the read itself goes on.
    if (file_ == nullptr) return;
    if (record->input != nullptr) std::fprintf(file_, "%s\n", record->input);
    record->watch_file = file_;
  }
  bool open() const { return file_ != nullptr; }
  void Write(const char* text) {
    if (file_ != nullptr) std::fprintf(file_, "%s\n", text);
  }
  void Close(Kest_Image** list) {
    if (file_ == nullptr) return;
    std::fclose(file_);
    // Comparing with file_ clears just the records that share this file and leaves a different
    // watch file alone.
    if (list != nullptr)
      for (Kest_Image** p = list; *p != nullptr; ++p)
        if ((*p)->watch_file == file_) (*p)->watch_file = nullptr;
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
};

int List_Count(Kest_Image** list) {
  int n = 0;
  if (list != nullptr)
    while (list[n] != nullptr) ++n;
  return n;
}

char* Dup(const char* text, const char* var, bool* failed) {
  // Missing or empty text gives null without counting as a failure. *failed is only ever set, not
  // cleared, so one flag can gather the outcome of several calls.
  if (text == nullptr || text[0] == '\0') return nullptr;
  char* copy = strdup(text);
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    *failed = true;
  }
  return copy;
}

// The size of the file, measured when the slice's source is opened.
bool File_Size(const char* path, uint32_t* size) {
  // On failure *size is left as it was. A size beyond 32 bits is held at 0xFFFFFFFF instead of
  // wrapping.
  const std::shared_ptr<Byte_Source> bytes = Byte_Source_Open(path, nullptr);
  if (bytes == nullptr) return false;
  *size = bytes->size() > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes->size());
  return true;
}

// Input fields of the first record. false after a memory report.
bool Set_Input(Kest_Image* head, int stream_size, const char* input, Watch_File* watch) {
  bool failed = false;
  // A stream size other than 0 decides that input is data and not a file name. Fields filled
  // before a failure stay in head and go when the caller frees the list.
  if (stream_size != 0) {
    head->file_data = Dup("from stream", "head->file_data", &failed);
    head->file_size = static_cast<uint32_t>(stream_size);
    // The bytes are borrowed, not copied, so the caller has to keep them alive while a record
    // still reads them.
    head->input = const_cast<char*>(input);
    head->source = Image_Source_Stream;
    return !failed;
  }
  // The result is ignored on purpose of flow: a file that cannot be opened is reported by the
  // later check in Kest_Image_Header_Read.
  File_Size(input, &head->file_size);
  char folder[Generic_Name_Max], name[Generic_Name_Max], ext[Generic_Name_Max];
  Get_Generic_Name(input, folder, name, ext);
  head->path = Dup(folder, "head->path", &failed);
  head->name = Dup(name, "head->name", &failed);
  head->ext = Dup(ext, "head->ext", &failed);
  head->input = Dup(input, "head->input", &failed);
  head->file_data = Dup(head->input, "head->file_data", &failed);
  head->source = Image_Source_File;
  if (!failed) watch->Open(head);
  return !failed;
}

// A record for a further DICOM data set of the same file.
Kest_Image* Follow_On_Record(const Kest_Image* first, const Kest_Image* previous) {
  // calloc leaves the record all zero, so each default that is not 0 has to be set by hand below.
  auto* r = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  if (r == nullptr) {
    MEMORY_ERROR_CALLOC("head_list2[0]", 1, sizeof(Kest_Image));
    return nullptr;
  }
  r->format = previous->format;
  r->NEMA_transfert = 8;
  r->g2.pix_swap = 0;
  r->flags |= Image_Flag_Order_Trusted | Image_Flag_Order_Stated;
  r->res_z = 1;
  r->res_t = 1;
  r->g2.pix_samples = 1;
  r->g2.pix_store = 8;
  r->g2.pix_fill = Kest_No_Fill;
  r->g2.rescale_intercept = 0.0f;
  r->g2.rescale_slope = 1.0f;
  // For these three fields 0 would be a real position, so absence needs its own value.
  r->g4.slice_location = Kest_Unset;
  r->g4.table_pos = Kest_Unset;
  r->g4.table_height = Kest_Unset;
  r->file_size = first->file_size;
  r->source = first->source;
  bool failed = false;
  r->path = Dup(first->path, "head_list2[0]->path", &failed);
  r->name = Dup(first->name, "head_list2[0]->name", &failed);
  r->ext = Dup(first->ext, "head_list2[0]->ext", &failed);
  if (first->source == Image_Source_File)
    r->input = Dup(first->input, "head_list2[0]->input", &failed);
  else
    r->input = first->input;  // the caller's stream, borrowed like the first record's
  // No bits are lost by the mask, because Follow_On has already checked that the offset lies below
  // the 32-bit file_size.
  r->header_offset = static_cast<uint32_t>(previous->reader_work.next_header & 0xFFFFFFFFu);
  if (failed) {
    Kest_Image_Header_Free(nullptr, r);
    return nullptr;
  }
  return r;
}

// Reads the further data sets announced by next_header and appends their
// records. The list may move; NULL after a failure (the list is then freed).
Kest_Image** Follow_On(std::span<const Kest_Reader_Row> table, Message_Owner window,
                       Kest_Image** list) {
  const int first_count = List_Count(list);
  if (first_count == 0) return list;
  Kest_Image* previous = list[first_count - 1];
  while (previous->reader_work.next_header != 0) {
    // A data set must start past the one that announced it and inside the
    // input; anything else would read the same bytes forever.
    const uint64_t next = previous->reader_work.next_header;
    // Offsets have to rise strictly and stay below the file size, which guarantees that the loop
    // ends. After a header at 4096, a next offset of 4096 or less stops the chain, and the records
    // read so far are kept.
    if (next <= previous->header_offset || next >= list[0]->file_size) {
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Invalid offset of a further data set (%llu)",
                static_cast<unsigned long long>(next));
      break;
    }
    // One record and the terminator, the same shape as the list the first reader call received.
    auto** small = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    if (small == nullptr) {
      MEMORY_ERROR_CALLOC("head_list2", 2, sizeof(Kest_Image*));
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    small[0] = Follow_On_Record(list[0], previous);
    if (small[0] == nullptr) {
      std::free(small);
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    int status = 0;
    // The reader may return a different array, so small is replaced by the result and its records
    // are counted afterwards.
    small = Kest_Reader_Header_Dispatch(table, window, small[0]->format, small, &status);
    if (status != Kest_Dispatch_Done || small == nullptr) {
      Kest_Image_Header_Free_List(window, small);
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    const int have = List_Count(list);
    const int more = List_Count(small);
    // The extra entry is for the terminator: 3 records plus 2 new ones need 6 pointers. The result
    // goes into its own variable, since a failed realloc leaves the old list valid and it still
    // has to be freed.
    auto** grown = static_cast<Kest_Image**>(
        std::realloc(list, (static_cast<size_t>(have) + more + 1) * sizeof(Kest_Image*)));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC("head_list", have + more + 1, sizeof(Kest_Image*));
      Kest_Image_Header_Free_List(window, small);
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    list = grown;
    for (int i = 0; i < more; ++i) list[have + i] = small[i];
    list[have + more] = nullptr;
    // Only the array is freed; its records now belong to list.
    std::free(small);
    // Without a new record, list[have] is the terminator and following it would dereference null.
    if (more == 0) break;
    previous = list[have];
  }
  return list;
}

// Replaces the input of a byte-swapped SIENET record by a copy with every
// pair of bytes exchanged, which the record then owns.
bool Swap_Input(Message_Owner window, Kest_Image* head) {
  const uint32_t size = head->file_size;
  // A size of 0 still requests one byte, because malloc(0) may return null and would be mistaken
  // for lack of memory.
  char* buf = static_cast<char*>(std::malloc(size != 0 ? size : 1));
  if (buf == nullptr) {
    MEMORY_ERROR_MALLOC("buf", size, 1);
    return false;
  }
  if (head->source == Image_Source_File) {
    int err = 0;
    const std::shared_ptr<Byte_Source> f =
        head->input != nullptr ? Byte_Source_Open(head->input, &err) : nullptr;
    if (f == nullptr) {
      Error_Fct(window, Level_Trace, read_text::Trace_Site, Source_Name, __LINE__);
      Error_Fct(window, Level_Warning, read_text::Unable_To_Open);
      Error_Fct(window, Level_Warning, "%s", Error_Perror(head->input != nullptr ? err : ENOENT));
      Error_Fct(window, Level_Warning, read_text::File_Of, head->input != nullptr ? head->input : "");
      std::free(buf);
      return false;
    }
    const size_t got = f->Read_Some(0, buf, size, &err);
    // A short read is fatal here. err tells a real read error from a file that ended early.
    if (got != size) {
      Error_Fct(window, Level_Trace, read_text::Trace_Site, Source_Name, __LINE__);
      if (err != 0) {
        Error_Fct(window, Level_Warning, read_text::Error_Reading, head->input);
        Error_Fct(window, Level_Warning, "%s", Error_Perror(err));
      } else {
        Error_Fct(window, Level_Warning, read_text::End_Of_File,
                  static_cast<int>(got), static_cast<int>(size), head->input);
      }
      std::free(buf);
      return false;
    }
  } else {
    const int slot = File_Work_File_Open(size);
    if (size != 0) std::memcpy(buf, head->input, size);
    // The copy bypasses the file position, so the whole stream is entered as consumed.
    File_Work_File_Pos[slot] = static_cast<int32_t>(size);
  }
  // Testing i + 1 keeps the exchange inside the buffer. For an odd size the last byte stays in
  // place: A B C D E becomes B A D C E.
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    const char t = buf[i];
    buf[i] = buf[i + 1];
    buf[i + 1] = t;
  }
  // The record owns the swapped copy (released with its last copy), so the
  // buffer is neither leaked nor freed while a record still reads it.
  if (!Kest_Image_Input_Adopt(window, head, buf, size)) {
    std::free(buf);
    return false;
  }
  return true;
}

void Report_Unsupported(std::span<const Kest_Reader_Row> table, Message_Owner window,
                        const Kest_Image* head, Image_Format_Id format) {
  Error_Fct(window, Flag_Error_Error, read_text::Unsupported_Format, Kest_Image_Get_Str_Format(format));
  if (head->name != nullptr) Error_Fct(window, Flag_Error_Error, read_text::Unsupported_File, head->name);
  // A row that exists but is marked Not_Built_Here gets an extra message, which tells a known
  // format without a reader in this build from an unknown one.
  const Kest_Reader_Row* row = Kest_Reader_Find(table, format);
  if (row != nullptr && row->state == Reader_State::Not_Built_Here)
    Error_Fct(window, Flag_Error_Error, read_text::Not_Built_Here,
              static_cast<unsigned>(Image_Format_Number(format)));
}

bool Follows_On(Image_Format_Id format) {
  using F = Image_Format_Id;
  // Only for these formats does the read look at next_header after the reader returns.
  return Image_Format_In(format, {F::Nema_1, F::Nema_2, F::Dicom, F::Dicom_File, F::Fuji_Dicom,
                                  F::Papyrus_3_0, F::Papyrus_3_1});
}

}  // namespace

uint32_t Kest_Image_Header_Identity(const Kest_Image* r) {
  if (r == nullptr) return 1;
  // The key is a plain sum modulo 2^32 that starts with the format number in the top byte. Equal
  // fields give equal keys, but different records can also meet in one value, so it is no proof of
  // identity.
  uint32_t key = static_cast<uint32_t>(Image_Format_Number(r->format)) << 24;
  if (r->g3.patient_name.set != 0) {
    const char* text = Name_2_Str(&r->g3.patient_name);
    if (text != nullptr)
      for (uint32_t l = 0; text[l] != '\0'; ++l)
        key += static_cast<uint32_t>(static_cast<unsigned char>(text[l])) << ((l + 16) % 28);
  }
  // The shift makes the order of characters count: "12" adds 49 + (50 << 1) = 149, while "21" adds
  // 50 + (49 << 1) = 148. Going through unsigned char keeps the sum the same whether char is
  // signed or not.
  if (r->g3.patient_ID != nullptr)
    for (uint32_t l = 0; r->g3.patient_ID[l] != '\0'; ++l)
      key += static_cast<uint32_t>(static_cast<unsigned char>(r->g3.patient_ID[l])) << (l % 28);
  key += static_cast<uint32_t>(r->g1.study_num);
  key += static_cast<uint32_t>(r->g1.series_num);
  const uint32_t acquisition = static_cast<uint32_t>(r->g1.acquisition_num);
  const uint32_t temporal = r->g1.temporal_pos;
  // The larger of the two numbers is added, not both.
  key += acquisition > temporal ? acquisition : temporal;
  key += static_cast<uint32_t>(r->g1.image_num);
  key += r->g1.frame_num;
  for (float c : {r->g1.org.x, r->g1.org.y, r->g1.org.z, r->g1.org.w}) {
    // Coordinates count in hundredths, so 12.34 adds 1234. The range test is needed because
    // converting a double outside int64_t is undefined; it also drops NaN, which fails both
    // comparisons.
    const double p = static_cast<double>(c) * 100.0;
    if (p > -9.2e18 && p < 9.2e18) key += static_cast<uint32_t>(static_cast<int64_t>(p));
  }
  // 0 is reserved, since the read takes an image_id of 0 as not yet assigned.
  return key == 0 ? 1 : key;
}

int Kest_Image_Header_PreProc(Message_Owner window, Image_Format_Id format) {
  Error_Fct(window, Level_Trace_2, "in Kest_Image_Header_PreProc()");
  using F = Image_Format_Id;
  // The format alone decides: those listed give 0 and the rest give 1.
  return Image_Format_In(format, {F::Bruker, F::Elscint_Esteen, F::Toshiba_Vf, F::Toshiba_Pd,
                                  F::Fonar, F::Varian, F::Camtronics_Xa, F::Optimed_Xa})
             ? 0
             : 1;
}

int Kest_Image_Header_Adjust_NbSlices(Kest_Image*** list_ref, int n) {
  if (list_ref == nullptr || n < 0) return 0;
  Kest_Image** list = *list_ref;
  const int c = List_Count(list);
  Error_Fct(hwnd, Level_Trace, "Kest_Image_Header_Adjust_NbSlices() -> from:%d to:%d slices", c, n);
  // The readers index the list by record, so the record count decides; a
  // list whose records hold several slices each is still resized to n.
  if (c == n && list != nullptr) return n;
  // Growing a list of 1 to 3 takes 4 pointers: records 1 and 2 start as copies of record 0, and
  // entry 3 is the terminator. An empty list has nothing to copy, so its new records stay zeroed.
  if (c < n) {
    auto** grown = static_cast<Kest_Image**>(
        std::realloc(list, (static_cast<size_t>(n) + 1) * sizeof(Kest_Image*)));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC("(*ima_list)", n + 1, sizeof(Kest_Image*));
      return 0;
    }
    *list_ref = list = grown;
    // All new entries are nulled before the first allocation, so an early return still leaves a
    // terminated list that the caller can free.
    for (int k = c; k <= n; ++k) list[k] = nullptr;
    for (int k = c; k < n; ++k) {
      auto* r = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
      if (r == nullptr) {
        MEMORY_ERROR_CALLOC("(*ima_list)[k]", 1, sizeof(Kest_Image));
        return 0;
      }
      // Stored before the copy, so that a record whose copy fails is still reached when the list
      // is freed.
      list[k] = r;
      if (c > 0 && Kest_Image_Header_Copy(hwnd, r, list[0]) == 0) return 0;
    }
    return n;
  }
  for (int k = n; k < c; ++k) {
    Kest_Image_Header_Free(hwnd, list[k]);
    list[k] = nullptr;
  }
  auto** shrunk = static_cast<Kest_Image**>(
      std::realloc(list, (static_cast<size_t>(n) + 1) * sizeof(Kest_Image*)));
  // A failed shrink is harmless, because the old and larger block stays valid and only the
  // terminator has to move.
  if (shrunk != nullptr) *list_ref = list = shrunk;
  list[n] = nullptr;
  return n;
}

Kest_Image** Kest_Image_Header_Read(std::span<const Kest_Reader_Row> table, Message_Owner window,
                                    int stream_size, const char* input, Image_Format_Id format) {
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Header_Read(stream:%d)", stream_size);
  // The probe, the header reader and the checks below share one open file.
  Byte_Source_Session session;
  // Cleared for each read and set once the first record has been post-processed, so later records
  // of the same list run with it at 1.
  Rule_Messages_Done = 0;
  if (stream_size < 0 || (stream_size > 0 && input == nullptr)) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Invalid data stream (size %d)",
              stream_size);
    return nullptr;
  }
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  if (list == nullptr) {
    MEMORY_ERROR_CALLOC("head_list", 2, sizeof(Kest_Image*));
    return nullptr;
  }
  list[0] = Kest_Image_Header_New(window);
  if (list[0] == nullptr) {
    std::free(list);
    return nullptr;
  }
  Watch_File watch;
  if (!Set_Input(list[0], stream_size, input, &watch)) {
    watch.Close(list);
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  Kest_Image* head = list[0];
  // A format given by the caller skips the probe.
  if (format == Image_Format_Id::None)
    format = Kest_Image_Format_Get(table, window, stream_size, head->input);
  head->format = format;

  // The exchange has to come before the dispatch, because the reader takes its bytes from the
  // record's input.
  if (format == Image_Format_Id::Sienet_Swapped && !Swap_Input(window, head)) {
    watch.Close(list);
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  // A reader that reported an error and went on gives a header nobody can
  // trust (a misread layout, a truncated table): the error stands, unless
  // the reader marked it as naming only what it left out.
  const uint32_t errors = Error_Fct_Failing_Errors();
  auto after_error = [&](Kest_Image** done) -> Kest_Image** {
    if (Error_Fct_Failing_Errors() == errors) return done;
    Error_Fct(window, Level_Trace, "--> an error was reported while reading the header: the read fails");
    Kest_Image_Header_Free_List(window, done);
    return nullptr;
  };
  // With this start value a format of None, which is not dispatched, also ends in the report of an
  // unsupported format.
  int status = Kest_Dispatch_No_Reader;
  if (format != Image_Format_Id::None)
    list = Kest_Reader_Header_Dispatch(table, window, format, list, &status);
  if (status == Kest_Dispatch_No_Reader) Report_Unsupported(table, window, head, format);
  // There is no list left to free or clear here. The watch file is closed by its destructor.
  if (list == nullptr) return nullptr;
  if (status != Kest_Dispatch_Done) {
    watch.Close(list);
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  if (Follows_On(format)) {
    list = Follow_On(table, window, list);
    if (list == nullptr) return nullptr;
  }
  // Fetched again, because the reader or Follow_On may have moved the list or replaced the first
  // record.
  head = list[0];
  if (head == nullptr) {
    std::free(list);
    return nullptr;
  }
  // Such formats have no pixels to describe, so the size checks, post-processing and identity are
  // all skipped.
  if (Image_Format_Without_Image(head->format)) {
    watch.Close(list);
    return after_error(list);
  }
  for (Kest_Image** p = list; *p != nullptr; ++p) {
    const Kest_Image* r = *p;
    // One record with an empty dimension rejects the whole list. The test runs before
    // post-processing, which would turn a zero res_z or res_t into 1.
    if (r->res_x == 0 || r->res_y == 0 || r->res_z == 0 || r->res_t == 0) {
      Error_Fct(window, Flag_Error_Error, read_text::Invalid_Resolution, r->res_x, r->res_y, r->res_z, r->res_t);
      watch.Close(list);
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
  }
  if (head->source == Image_Source_File) {
    // The pixels may live in a companion the reader named (file_data): that
    // is the file the image read needs, so that is the one checked.
    const bool companion = head->file_data != nullptr && head->input != nullptr &&
                           std::strcmp(head->file_data, head->input) != 0;
    // Companions that Image_Header_PostProc finds later are not covered here; those steps test for
    // the file themselves.
    struct stat companion_status {};
    const bool missing = companion ? ::stat(head->file_data, &companion_status) != 0
                                   : head->input == nullptr || Byte_Source_Open(head->input, nullptr) == nullptr;
    if (missing && companion) {
      // A header whose pixels are not there is no image: say which file
      // is missing rather than fail later at the pixel read.
      Error_Fct(window, Flag_Error_Error, read_text::Data_File_Missing, head->file_data);
      watch.Close(list);
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    // Unlike a missing companion, this does not end the read on the spot. The error comparison at
    // the end decides.
    if (missing)
      Error_Fct(window, Flag_Error_Error, read_text::Stat_Failed);
    if (watch.open() && head->file_data != nullptr && head->input != nullptr &&
        std::strcmp(head->file_data, head->input) != 0)
      watch.Write(head->file_data);
  }
  // The records outlive this call, so their watch pointers have to be cleared before they are
  // handed on.
  watch.Close(list);
  for (Kest_Image** p = list; *p != nullptr; ++p) {
    // A reader that needed its records complete (to read their pixels
    // during the header read) post-processed them already.
    if ((*p)->post_processed != 0) continue;
    if (Image_Header_PostProc(window, *p) == 0) {
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    Rule_Messages_Done = 1;
  }
  int count = 0;
  // Identity comes after post-processing because it uses patient_ID and the origin, which that
  // step may change. An image_id set by the reader is kept.
  for (Kest_Image** p = list; *p != nullptr; ++p, ++count)
    if ((*p)->image_id == 0) (*p)->image_id = Kest_Image_Header_Identity(*p);
  // Frames are numbered from 1, and a single record keeps the frame_index it has.
  if (count >= 2)
    for (int k = 0; k < count; ++k) list[k]->frame_index = static_cast<uint32_t>(k + 1);
  return after_error(list);
}
