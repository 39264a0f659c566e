// The Bruker study reader's parameter language over arbitrary bytes: the
// bytes are one parameter file, parsed line by line with every keyword
// handler acting on a list that starts with one record. The study reader
// itself needs its folder of files, which the vendor target (bytes held in
// memory) cannot give it, so its lines, arrays and keywords are driven
// here. The corpus holds parameter files of the readers' fixtures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_setup.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/bruker_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size == 0 || size > (1u << 20)) return 0;
  // A buffer of exactly the input's size, so any read past it shows.
  auto* bytes = static_cast<char*>(std::malloc(size));
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  if (bytes != nullptr && list != nullptr && (list[0] = Kest_Image_Header_New(nullptr)) != nullptr) {
    std::memcpy(bytes, data, size);
    Kest_Image file{};
    file.source = Image_Source_Stream;
    file.input = bytes;
    file.file_size = static_cast<uint32_t>(size);
    Reader_Input input(nullptr, "fuzz_bruker_parameters");
    Bruker_Study study;
    study.list = list;
    study.most_records = 64;  // a "2dseq" of 64 bytes
    if (input.Open(&file)) Bruker_Parse_File(input, study);
    list = study.list;
  }
  if (list != nullptr) Kest_Image_Header_Free_List(nullptr, list);
  std::free(bytes);
  return 0;
}
