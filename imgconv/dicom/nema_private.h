// The private-creator handlers of the DICOM header reader: their contract,
// the per-read context that carries their state between elements, and the
// steps they share. Internal to imgconv/dicom.
//
// A handler serves one creator of the table in nema_register.cpp. The reader
// registers one dispatcher per row for the read; the dispatcher writes the
// trace line "in <handler>(gggg,eeee)" (level 15) and calls the handler with
// the context of the running read. A handler has the group parser's contract
// (nema_parsers.h): it answers the list (the same one or a grown one; store a
// reallocated array in NEMA_Parse_State_Get()->list at once, as
// Nema_Private_Records does), or NULL to abort the read after a memory or
// file report. It marks an element it interpreted with DICOM_Flag_Taken.
//
// State: a handler keeps nothing in statics. What it carries from one
// element to the next (counters, trees, flags, positions) lives in a state
// record of its family, asked for with context.Get<Family_State>(): made
// value-initialised at the family's first element of a read, released when
// the read ends. Headers are read on several threads at once and one after
// the other on one thread, so every read starts from fresh state and no read
// sees another's. A family that must revisit the final list after the walk
// registers a finishing step with context.At_End(); the reader runs those
// steps, in registration order, as the last step of NEMA_Read_Header.
//
// Values: the reading pass loads every value in full (only pixel data stays
// in the file), so a handler reads element->data, bounded by
// element->length (Nema_Private_Bytes). Every offset or length found inside
// a value is checked against that length before use.
//
// Threads: [any thread]; one context belongs to one read on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"

class NEMA_Private_Context;

// A handler: the group parser's arguments and the context of the read.
using NEMA_Private_Handler = Kest_Image** (*)(Message_Owner window, DICOM_Root* root,
                                              DICOM_List* element, Kest_Image** list,
                                              NEMA_Private_Context& context);
// A finishing step: the final list of the read (never NULL); it may change
// the records but never the list array.
using NEMA_Private_Finish = void (*)(Message_Owner window, NEMA_Private_Context& context,
                                     Kest_Image** list);

class NEMA_Private_Context {
 public:
  NEMA_Private_Context() = default;
  ~NEMA_Private_Context() { Clear(); }
  NEMA_Private_Context(const NEMA_Private_Context&) = delete;
  NEMA_Private_Context& operator=(const NEMA_Private_Context&) = delete;

  // The state record of family T for this read (T default-constructible;
  // value-initialised at the first call). Owned by the context. NULL only
  // when it could not be allocated.
  template <typename T>
  [[nodiscard]] T* Get() {
    if (void* p = Find(Key<T>())) return static_cast<T*>(p);
    T* made = new (std::nothrow) T{};
    if (made == nullptr) return nullptr;
    if (!Keep(Key<T>(), made, [](void* p) { delete static_cast<T*>(p); })) {
      delete made;
      return nullptr;
    }
    return made;
  }
  // Whether family T has state in this read (without making it).
  template <typename T>
  [[nodiscard]] bool Has() const {
    return Find(Key<T>()) != nullptr;
  }
  // Registers a finishing step once (a second registration of the same step is ignored).
  void At_End(NEMA_Private_Finish step);
  // Runs the finishing steps on the final list (the reader does this once).
  void Finish(Message_Owner window, Kest_Image** list);
  // Releases every family's state and forgets the finishing steps.
  void Clear();

 private:
  template <typename T>
  static const void* Key() {
    static const char tag = 0;
    return &tag;
  }
  struct Slot {
    const void* key;
    void* state;
    void (*release)(void*);
  };
  void* Find(const void* key) const;
  bool Keep(const void* key, void* state, void (*release)(void*));
  std::vector<Slot> slots_;
  std::vector<NEMA_Private_Finish> finish_;
};

// [any thread] The context of the read running on the calling thread (a
// context of the thread's own outside any read). Never NULL.
[[nodiscard]] NEMA_Private_Context& NEMA_Private_Context_Get();

// --- Steps shared by the handlers ---------------------------------------------
// The value bytes of an element and their number (0 and NULL when none was
// loaded or the length is undefined).
struct Nema_Private_Value {
  const uint8_t* data;
  std::size_t size;
};
[[nodiscard]] Nema_Private_Value Nema_Private_Bytes(const DICOM_List* element);

// Grows *list to at least `count` records (new ones copy the first), stores
// the array in the read's state and answers whether the list now holds
// `count` records (false after Kest_Image_Header_Adjust_NbSlices's report;
// the list is then still valid). The number of records is in *records when
// not NULL.
[[nodiscard]] bool Nema_Private_Records(Kest_Image*** list, int count, int* records = nullptr);
// Number of records of a NULL-ended list.
[[nodiscard]] int Nema_Private_Count(Kest_Image* const* list);

// Sets the record's size (columns, rows, slices, frames; a negative value
// keeps that one) and grows every per-image array it holds to the new number
// of images, so copies and releases stay within them. Sizes outside 1 to
// 65535 are refused with the warning "(gggg,eeee) Size out of range: %ld"
// and nothing is changed. Answers 1 when set, 0 when refused, -1 after a
// memory report naming `source` (the handler then answers NULL).
[[nodiscard]] int Nema_Private_Resize(Message_Owner window, const DICOM_List* element,
                                      Kest_Image* record, long x, long y, long z, long t,
                                      const char* source);

// Raw 8-bit grey ultrasound voxels found through a private element: modality
// "US", one sample of 8 bits, unsigned, compression code 255 (the pixel data
// group leaves such records alone).
void Nema_Private_Raw_8_Bit(Kest_Image* record);

// A count-derived spacing: `extent` / (count - 1). A count below 2 would
// divide by zero (one column, row or slice has no step): the step is skipped
// with the warning "(gggg,eeee) <what>: a single <what> gives no spacing"
// and false is answered.
[[nodiscard]] bool Nema_Private_Step(Message_Owner window, const DICOM_List* element,
                                     const char* what, double extent, long count, float* step);

// A diagnostic copy of private bytes, written only while the trace level is
// above 0, into the scratch folder (Kest_Scratch_Dir) under `name` (no
// folder part), created exclusively with mode 0600 and never through a
// link: an existing name is left alone and a numbered name (_001 to _999,
// before the extension) is taken instead. Written aside and renamed into
// place. Answers whether the copy was written; a copy that cannot be made is
// traced and reading goes on.
bool Nema_Private_Dump(Message_Owner window, const char* name, const void* data, std::size_t size);

// --- Handlers of the creator table (nema_register.cpp), one file per vendor group
#define NEMA_PRIVATE_HANDLER(name)                                                         \
  Kest_Image** name(Message_Owner window, DICOM_Root* root, DICOM_List* element, Kest_Image** list, \
                    NEMA_Private_Context& context)

// Creators registered for their trace line alone (nema_register.cpp).
NEMA_PRIVATE_HANDLER(Nema_Private_Trace_Only);

// GE ultrasound movie group, 7FE1 (nema_private_ge_movie.cpp); its
// finishing step, registered by the handler, gives the records their
// geometry and time axis.
NEMA_PRIVATE_HANDLER(Private_Parse_GEMS_US_Movie);
void GEMS_US_Movie_Finish(Message_Owner window, NEMA_Private_Context& context, Kest_Image** list);

// GE ultrasound volume group and Kretz data, 7FE1 (nema_private_ge_volume.cpp).
NEMA_PRIVATE_HANDLER(Private_Parse_GEMS_US_Volume);
NEMA_PRIVATE_HANDLER(Private_Parse_KRETZ_US);

// Philips MR, groups 0019, 0021, 2005 and 3001 (nema_private_philips_mr.cpp).
NEMA_PRIVATE_HANDLER(Private_Parse_PHILIPS_MR);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD_001);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD_005);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD);

// Philips ultrasound, group 200D (nema_private_philips_us.cpp).
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_017);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_033);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_036);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_040);
NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_045);
