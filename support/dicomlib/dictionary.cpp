// The dictionary's state: which folder, which table, and loading it.
//
// Every setup makes a new generation (folder and table) and publishes it with
// one atomic store; older generations stay alive until NEMA_db_Cleanup, so a
// reader that took an entry or a folder text from one never sees it freed.
// Setup runs a handful of times per program run, so keeping them is cheap.
#include "support/dicomlib/dictionary.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dictionary_table.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"

namespace {

// Larger table files are refused: the full standard takes about 350 KB.
constexpr long Table_File_Max = 16L << 20;

struct Generation {
  std::string folder;  // with its trailing '/'
  Message_Owner window = nullptr;
  std::mutex load_mutex;
  std::unique_ptr<Dict_Table> owned;            // written under load_mutex
  std::atomic<const Dict_Table*> table{nullptr};
  std::atomic<bool> deferred{false};            // table missing at setup
};

std::mutex Setup_Mutex;
std::vector<std::unique_ptr<Generation>> Generations;  // under Setup_Mutex
std::atomic<Generation*> Current{nullptr};

enum class Load_Result { Loaded, Missing, Failed };

// Reads the table file of `gen` and publishes it. A missing file is left to
// the caller to report; every other failure is reported here.
Load_Result Load(Generation& gen) {
  const std::string path = gen.folder + NEMA_db_Table_Name;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Load_Result::Missing;
    Error_Fct(gen.window, Level_Error, dicom_texts::Unable_To_Open_The_DICOM_Dictionary,
              path.c_str(), Error_Perror(error));
    return Load_Result::Failed;
  }
  std::string text;
  char chunk[65536];
  bool too_large = false;
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (text.size() + n > std::size_t(Table_File_Max)) {
      too_large = true;
      break;
    }
    text.append(chunk, n);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (too_large) {
    Error_Fct(gen.window, Level_Error, dicom_texts::The_DICOM_Dictionary_Is_Larger_Than, path.c_str(), Table_File_Max);
    return Load_Result::Failed;
  }
  if (failed) {
    Error_Fct(gen.window, Level_Error, dicom_texts::Unable_To_Read_The_DICOM_Dictionary,
              path.c_str(), Error_Perror(error));
    return Load_Result::Failed;
  }
  gen.owned = Dict_Table_Parse(gen.window, path.c_str(), std::move(text));
  if (gen.owned->exact.empty() && gen.owned->masked.empty())
    Error_Fct(gen.window, Level_Warning, dicom_texts::DICOM_Dictionary_Has_No_Entries, path.c_str());
  gen.table.store(gen.owned.get(), std::memory_order_release);
  return Load_Result::Loaded;
}

// The first lookup after a setup whose folder had no table tries once more.
const Dict_Table* Load_Deferred(Generation& gen) {
  std::lock_guard lock(gen.load_mutex);
  if (const Dict_Table* t = gen.table.load(std::memory_order_acquire)) return t;
  if (!gen.deferred.load(std::memory_order_acquire)) return nullptr;
  try {
    if (Load(gen) == Load_Result::Missing)
      Error_Fct(gen.window, Level_Error,
                dicom_texts::The_DICOM_Dictionary_Does_Not_Exist,
                gen.folder.c_str(), NEMA_db_Table_Name);
  } catch (const std::bad_alloc&) {
    Error_Fct(gen.window, Level_Error, dicom_texts::Line_Of_Memory_Error_In_New, __LINE__, __FILE__);
  }
  gen.deferred.store(false, std::memory_order_release);
  return gen.table.load(std::memory_order_acquire);
}

}  // namespace

const char* DICOM_Module_Setup(Message_Owner window, const char* folder) {
  if (folder == nullptr) {
    Generation* gen = Current.load(std::memory_order_acquire);
    return gen ? gen->folder.c_str() : nullptr;
  }
  try {
    auto gen = std::make_unique<Generation>();
    gen->folder = folder;
    if (!gen->folder.empty() && gen->folder.back() != '/') gen->folder += '/';
    gen->window = window;
    {
      std::lock_guard lock(gen->load_mutex);
      if (Load(*gen) == Load_Result::Missing) gen->deferred.store(true);
    }
    std::lock_guard lock(Setup_Mutex);
    Generations.push_back(std::move(gen));
    Generation* published = Generations.back().get();
    Current.store(published, std::memory_order_release);
    return published->folder.c_str();
  } catch (const std::bad_alloc&) {
    Error_Fct(window, Level_Error, dicom_texts::Line_Of_Memory_Error_In_New, __LINE__, __FILE__);
    return nullptr;
  }
}

const NEMA_db_Entry* NEMA_db_Locate(uint16_t group, uint16_t element) {
  Generation* gen = Current.load(std::memory_order_acquire);
  if (gen == nullptr) return nullptr;
  const Dict_Table* table = gen->table.load(std::memory_order_acquire);
  if (table == nullptr) {
    if (!gen->deferred.load(std::memory_order_acquire)) return nullptr;
    table = Load_Deferred(*gen);
    if (table == nullptr) return nullptr;
  }
  return Dict_Table_Locate(*table, group, element);
}

void NEMA_db_Cleanup() {
  std::lock_guard lock(Setup_Mutex);
  Current.store(nullptr, std::memory_order_release);
  Generations.clear();
}
