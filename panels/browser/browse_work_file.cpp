/*
 * Scans a folder tree on a worker thread, turns the fitting files into stored records, and later
 * rebuilds the full image of one record on request. Read checks the folder, empties the store and
 * starts Body, which counts the candidates, walks the folders a second time through Read_File,
 * appends the records, then sorts them and publishes the trees. The setup flags choose between
 * scripts, DICOM files and other images. The icon queue holds bare pointers into the store, so it
 * is flushed before the store is cleared. Browse_Header_Image works apart from the scan and also
 * serves the thumbnail worker.
 */
#include "panels/browser/browse_work_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <strings.h>
#include <system_error>
#include <utility>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_list.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_work_icon.h"
#include "panels/browser/browse_work_sort.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/dir_scan.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/messages_off.h"
#include "widgets/progressbar/progress.h"

namespace {

// Compared with the whole extension, dot included and case ignored. A ".tag" file holds labels
// that Browse_Header_Image loads along with the image beside it, so it is not listed as an image
// of its own.
constexpr const char* Excluded[] = {".tag", ".mov", ".stl", ".csv", ".pdf", ".exe", ".dll"};

// Owns one directory listing and frees it at scope end, which covers the early returns of the
// recursive walks after an abort. The listing may be null; otherwise it ends at the entry whose
// path is null.
struct Dir_List {
  explicit Dir_List(Dir_Obin* l) : list(l) {}
  ~Dir_List() { Scan_Free(list); }
  Dir_List(const Dir_List&) = delete;
  Dir_List& operator=(const Dir_List&) = delete;
  Dir_Obin* list;
};

// Folders already walked, by device and inode: a folder reached twice (a
// bind mount, a link the listing did not flag) is walked once.
class Visited {
 public:
  // True the first time a folder is seen. stat follows links, so a link and its target give the
  // same pair; the device is part of the key because inode numbers repeat between file systems. A
  // folder that cannot be examined answers false and is skipped like one already walked.
  bool First(const char* folder) {
    struct stat st {};
    if (::stat(folder, &st) != 0) return false;
    return seen_.insert({st.st_dev, st.st_ino}).second;
  }

 private:
  std::set<std::pair<dev_t, ino_t>> seen_;
};

// A DICOM file starts with a 128-byte preamble followed by the letters DICM, so 132 bytes decide.
// A shorter file fails the read and counts as not DICOM.
bool Has_Dicm(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char head[132];
  const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0;
  std::fclose(f);
  return ok;
}

// Building a std::string from a null pointer is undefined, so null record texts become empty ones.
std::string Text(const char* s) { return s ? s : ""; }

// The values of the DICOM table's attributes in the record's list.
void Copy_Tags(const Browse_Tables& tables, Kest_Image* im, Browse_Header* h) {
  // One slot per table entry, in table order, even for attributes the file lacks: h->tags[i]
  // answers tables.dicom[i], and a missing attribute keeps its group and element with no data.
  h->tags.resize(tables.dicom.size());
  DICOM_Root root;
  for (std::size_t i = 0; i < tables.dicom.size(); ++i) {
    Browse_Tag_Value& v = h->tags[i];
    v.group = static_cast<int16_t>(tables.dicom[i].group);
    v.element = static_cast<int16_t>(tables.dicom[i].element);
    if (tables.dicom[i].group == 0xFFFF || im->DICOM_list == nullptr) continue;
    // The search position is reset for each attribute, so that a lookup does not depend on where
    // the previous one ended.
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    const DICOM_List* e = DICOM_Attribute_Get(&root, im->DICOM_list, tables.dicom[i].group, tables.dicom[i].element, 0);
    if (e == nullptr) continue;
    v.vr = e->vr ? e->vr : e->vr_dict;
    v.word = e->flag;
    v.mode = e->mode;
    if (e->length > 0 && e->data != nullptr) {
      v.length = static_cast<uint32_t>(e->length);
      v.data.assign(e->data, e->data + e->length);
      // Two zero bytes end the data so that it can be read as text; they are not part of length. A
      // value of 5 bytes gives length 5 and 7 bytes of data.
      v.data.push_back(0);
      v.data.push_back(0);
    }
  }
}

void Copy_Fields(Kest_Image* im, Browse_Header* h) {
  h->manufacturer = Text(im->g4.manufacturer);
  h->format = static_cast<int16_t>(im->format);
  h->data_offset = im->pixel_offset;
  h->data_size = static_cast<uint32_t>(im->data_bytes);
  // One offset per slice and frame: 20 slices of 3 frames copy 60 entries. The copy is needed
  // because the DICOM kind does not keep the record that owns the array.
  if (im->ima_offset_vect != nullptr)
    h->ima_offset_vect.assign(im->ima_offset_vect, im->ima_offset_vect + std::size_t(im->res_z) * im->res_t);
  const Vector_4& org = im->g1.org;
  const Vector_4& dim = im->g1.dim;
  const float position[4] = {org.x, org.y, org.z, org.w}, pixel_dim[4] = {dim.x, dim.y, dim.z, dim.w};
  std::copy(position, position + 4, h->position);
  std::copy(pixel_dim, pixel_dim + 4, h->pixel_dim);
  h->input = Text(im->input);
  h->file_data = Text(im->file_data);
  h->pix_photometric = Text(im->g2.pix_photometric);
  h->bits_stored = im->g2.pix_size;
  h->bits_allocated = im->g2.pix_store;
  h->planes = im->g2.pix_samples;
  h->pix_type = im->g2.pix_type;
  h->pix_signed = im->g2.pix_signed;
  h->pix_config = im->g2.pix_config;
  h->transfer = im->NEMA_transfert;
  h->window_width = im->g2.window_width;
  h->window_center = im->g2.window_center;
  h->rescale_intercept = im->g2.rescale_intercept;
  h->rescale_slope = im->g2.rescale_slope;
}

// A file's record with its headers; NULL for a file that is not an image of
// this kind (its headers cannot be read, it has no size) or after an abort.
std::unique_ptr<Browse_File> Read_File(const Browse_Scan_Setup& setup, const std::string& parent, const char* full,
                                       const std::string& dir, const char* name, void* progress,
                                       const std::function<bool()>& aborted) {
  if (progress) {
    Progress_PingPong(progress, 1);
    Progress_Inc(progress, 1);
  }
  if (aborted()) return nullptr;
  auto file = std::make_unique<Browse_File>();
  file->parent = parent;
  file->path = dir;
  file->name = name;
  // Scripts have no image headers, so their record is complete here with an empty header list;
  // Browse_Icons::Request refuses such a file for that reason.
  if (setup.flags & BROWSE_SCRIPT) return file;
  const bool dicom = (setup.flags & BROWSE_DICOM) != 0;
  // The format test spares other files a header read. DICOM files skip it because Body has already
  // checked their DICM mark.
  if (!dicom) {
    const Image_Format_Id format = Kest_Image_Format_Get(setup.owner, 0, full);
    if (format == Image_Format_Id::None || format == Image_Format_Id::Unknown || format == Image_Format_Id::Not_Image)
      return nullptr;
  }
  Kest_Image_List list(Kest_Image_Header_Read(setup.owner, 0, full, Image_Format_Id::None));
  if (!list || list.Size() == 0 || list[0] == nullptr) return nullptr;
  if (progress) Progress_PingPong(progress, 1);
  if (list[0]->res_x == 0 || list[0]->res_y == 0) return nullptr;
  // All headers are checked and oriented before any is copied, so one bad header rejects the whole
  // file and no half-filled record reaches the store.
  for (std::size_t i = 0; i < list.Size(); ++i)
    if (list[i] == nullptr || !Kest_Image_Header_Orient(setup.owner, list[i])) return nullptr;
  // Built at its final size and moved in whole, so no header element is itself moved and the
  // reference taken in the loop stays valid.
  file->headers = std::vector<Browse_Header>(list.Size());
  for (std::size_t i = 0; i < list.Size(); ++i) {
    if (aborted()) return nullptr;
    if (progress) Progress_PingPong(progress, 1);
    Kest_Image* im = list[i];
    Browse_Header& h = file->headers[i];
    // Browse_Header_Image uses this position to find the same header again when it rereads a DICOM
    // file.
    h.list_index = static_cast<uint32_t>(i);
    h.path = Text(im->path);
    h.name = Text(im->name);
    h.width = im->res_x;
    h.height = im->res_y;
    h.slices = im->res_z;
    h.frames = im->res_t;
    h.pos_d = im->g1.pos_d;
    h.input = Text(im->input);
    if (dicom) {
      Copy_Fields(im, &h);
      Copy_Tags(*setup.tables, im, &h);
    } else {
      // The header takes the record over from the list. Browse_Header_Image later copies it,
      // whereas a DICOM header leaves image null and is read again from its input path.
      h.image = list.Take(i);
    }
  }
  return file;
}

}  // namespace

bool Browse_File_Candidate(const char* path, bool script) {
  char ext[Generic_Name_Max];
  if (!Get_Generic_Name(path, nullptr, nullptr, ext)) return false;
  for (const char* e : Excluded)
    if (strcasecmp(ext, e) == 0) return false;
  // Four characters are compared, so ".html" is refused as well as ".htm".
  if (strncasecmp(ext, ".htm", 4) == 0) return false;
  // The two kinds exclude each other: with script true just ".scp" passes, with script false
  // everything that got this far except ".scp".
  return (strcasecmp(ext, ".scp") == 0) == script;
}

Browse_Scanner::Browse_Scanner(Browse_Scan_Setup setup) : setup_(std::move(setup)) {}

Browse_Scanner::~Browse_Scanner() { Stop(); }

std::string Browse_Scanner::Last_Folder() const {
  std::lock_guard lock(mutex_);
  return last_folder_;
}

// A thread that has ended by itself is still joinable until joined, so this also collects a
// finished scan. A running one notices the request at its next abort check, not at once.
void Browse_Scanner::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  if (void* p = progress_.load()) Progress_Abort_Set(p);
  thread_.join();
}

void Browse_Scanner::Wait() {
  if (thread_.joinable()) thread_.join();
}

// Either source ends the scan: the thread's stop request or the abort flag of the progress window.
// Without a window the stop request alone counts.
bool Browse_Scanner::Aborted(const std::stop_token& stop, void* progress) const {
  return stop.stop_requested() || (progress != nullptr && Progress_Abort(progress));
}

// The checks come before anything is cleared, so a refused folder leaves the present records and
// trees as they are.
int Browse_Scanner::Read(const char* folder) {
  Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_READ, folder ? folder : "(null)");
  if (folder == nullptr) {
    std::lock_guard lock(mutex_);
    last_folder_.clear();
    return 0;
  }
  if (Last_Folder() == folder) return 0;
  // The new folder is neither remembered nor queued here. The running scan is told to end, and the
  // caller has to call Read again once it has.
  if (running_.load()) {
    if (setup_.message) setup_.message(BROWSE_LIST_ABORTING);
    thread_.request_stop();
    if (void* p = progress_.load()) Progress_Abort_Set(p);
    return 0;
  }
  if (std::strlen(folder) > BROWSE_FOLDER_MAX) {
    Error_Fct(setup_.owner, Level_Warning, BROWSE_FOLDER_TOO_LONG, static_cast<int>(BROWSE_FOLDER_MAX), folder);
    return 0;
  }
  if (thread_.joinable()) thread_.join();  // the last scan ended by itself
  {
    std::lock_guard lock(mutex_);
    // From here the folder counts as last read whatever the scan's outcome; Read with null makes
    // the same folder readable again.
    last_folder_ = folder;
  }
  char title[Progress_Title_Bytes + 4096];
  std::snprintf(title, sizeof title, BROWSE_PROGRESS_TITLE, folder);
  // Room for a folder of 4095 bytes, the ending zero and 104 bytes of surrounding text; snprintf
  // cuts off anything longer.
  char line[4200];
  std::snprintf(line, sizeof line, BROWSE_LIST_ANALYSING_DIR, folder);
  if (setup_.message) setup_.message(line);
  // Flush must come before Clear: it empties the queue and waits for a thumbnail in progress, both
  // of which point at records that Clear frees. The windows are told afterwards.
  if (setup_.icons) setup_.icons->Flush();
  if (setup_.store) setup_.store->Clear();
  if (setup_.cleared) setup_.cleared();
  if (setup_.message) setup_.message(line);

  // Set before the thread exists. Set later, it could overwrite the false that a very short scan
  // had already stored, and each later Read would then take a scan to be running.
  running_ = true;
  void* progress = setup_.open_progress ? setup_.open_progress(title, folder) : nullptr;
  progress_ = progress;
  try {
    // The path is copied into the thread because the caller's text may be gone before the scan
    // ends.
    thread_ = std::jthread([this, path = std::string(folder), progress](std::stop_token stop) {
      Body(stop, path, progress);
    });
  } catch (const std::system_error& e) {
    Error_Fct(setup_.owner, Level_Error, BROWSE_ERROR_THREAD, e.what());
    Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_FILE_LINE, "browse_work_file", 432);
    // Body closes the progress window at its end; as it will not run, the window is closed here.
    if (progress) Progress_End(progress);
    progress_ = nullptr;
    running_ = false;
    return 0;
  }
  Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_START,
            static_cast<int>(std::hash<std::thread::id>{}(thread_.get_id()) & 0x7FFFFFFF));
  return 1;
}

void Browse_Scanner::Body(std::stop_token stop, std::string folder, void* progress) {
  const bool script = (setup_.flags & BROWSE_SCRIPT) != 0;
  const bool dicom = (setup_.flags & BROWSE_DICOM) != 0;
  auto aborted = [&] { return Aborted(stop, progress); };
  auto ping = [&] {
    if (progress) Progress_PingPong(progress, 1);
  };
  int count = 0;
  bool was_aborted = false;
  // If another body is still at work this one leaves the store alone and ends with a count of 0.
  if (busy_.exchange(true)) {
    Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_BUSY, folder.c_str());
  } else {
    Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_THREAD_IN, folder.c_str());
    if (progress) Progress_Write(progress, "%s", script ? BROWSE_PROGRESS_ESTIMATE_SCRIPT : BROWSE_PROGRESS_ESTIMATE_IMAGE);

    // The estimate: candidates by name only, an upper bound for the bar.
    int visited = 0;
    Visited estimate_seen;
    std::function<int(const std::string&)> estimate = [&](const std::string& dir) -> int {
      // A folder already counted adds nothing, which also ends the recursion when folders lead
      // back to one another.
      if (aborted() || !estimate_seen.First(dir.c_str())) return 0;
      int n = 0;
      Dir_List dirs(Scan_Dir(dir.c_str()));
      for (Dir_Obin* e = dirs.list; e && e->path; ++e) {
        // Keeps the progress window alive at every 128th entry, folders and files counted
        // together, instead of at each one.
        if ((++visited & 127) == 0) ping();
        if (e->flag != 0) continue;
        n += estimate(e->path);
        if (aborted()) return 0;
      }
      Dir_List files(Scan_File(dir.c_str(), "*.*"));
      for (Dir_Obin* e = files.list; e && e->path; ++e) {
        if ((++visited & 127) == 0) ping();
        if (e->flag == 0 && Browse_File_Candidate(e->path, script)) ++n;
      }
      return n;
    };
    const int expected = estimate(folder);
    // With no candidate the second pass is skipped, and count stays 0 and leads to the "nothing
    // found" message below.
    if (expected > 0 && !aborted()) {
      Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_EXPECT, expected);
      char line[4200];
      std::snprintf(line, sizeof line, BROWSE_LIST_ANALYSING_FILES, folder.c_str(), expected);
      if (setup_.message) setup_.message(line);
      if (progress) {
        Progress_Write(progress, BROWSE_PROGRESS_ANALYSING, expected);
        Progress_Total(progress, expected);
      }
      // The second pass needs its own set: the one filled by the estimate would refuse every
      // folder it had counted.
      Visited walk_seen;
      std::function<int(const std::string&)> walk = [&](const std::string& dir) -> int {
        Error_Fct(setup_.owner, Level_Trace_2, BROWSE_TRACE_RECURS_IN, dir.c_str());
        if (aborted() || !walk_seen.First(dir.c_str())) return 0;
        int n = 0;
        Dir_List dirs(Scan_Dir(dir.c_str()));
        for (Dir_Obin* e = dirs.list; e && e->path; ++e) {
          if (e->flag != 0) continue;
          Error_Fct(setup_.owner, Level_Trace_2, BROWSE_TRACE_RECURS_DIR, e->path);
          if (progress) Progress_Write(progress, BROWSE_PROGRESS_SUBDIR, e->name);
          // The added slash ends up in the path of each record found below the chosen folder,
          // since Read_File stores dir as it is given.
          n += walk(std::string(e->path) + "/");
          if (aborted()) return n;
        }
        Dir_List files(Scan_File(dir.c_str(), "*.*"));
        for (Dir_Obin* e = files.list; e && e->path; ++e) {
          Error_Fct(setup_.owner, Level_Trace_2, BROWSE_TRACE_RECURS_FILE, e->path);
          if (e->flag != 0 || !Browse_File_Candidate(e->path, script)) continue;
          if (progress) Progress_Write(progress, BROWSE_PROGRESS_FILE, e->name);
          // Tested before Read_File, which moves the bar, so files without the mark do not advance
          // it and the bar may end short of its total.
          if (dicom && !Has_Dicm(e->path)) continue;
          std::unique_ptr<Browse_File> file = Read_File(setup_, folder, e->path, dir, e->name, progress, aborted);
          // An abort during the read drops this file even when its record is complete. The partial
          // count returned tells Body whether the store has to be emptied.
          if (aborted()) return n;
          if (file == nullptr) continue;
          Browse_File* kept = setup_.store->Append(std::move(file));
          // The trees do not exist yet, so the request names no item and its thumbnail triggers no
          // repaint.
          if ((setup_.flags & BROWSE_ICONS_AT_SCAN) && setup_.icons) (void)setup_.icons->Request(kept, nullptr);
          ++n;
        }
        Error_Fct(setup_.owner, Level_Trace_2, BROWSE_TRACE_RECURS_OUT, dir.c_str());
        return n;
      };
      {
        Thread_Messages_Off quiet;
        count = walk(folder);
      }
    }
    was_aborted = aborted();
    if (count != 0 && !was_aborted) {
      std::vector<std::unique_ptr<Browse_Tree>> trees;
      Browse_Sort_Context context;
      context.flags = setup_.flags;
      context.progress = progress;
      context.aborted = aborted;
      context.owner = setup_.owner;
      std::vector<Browse_File*> files;
      {
        // The pointers are copied under the reader guard, which is released before the sort and
        // before Publish. The files stay owned by the store.
        auto reader = setup_.store->Reader();
        files = setup_.store->File_Pointers();
      }
      // A result of 0 is handled as an abort: nothing is published and the records are dropped
      // below.
      if (Browse_Sort_Files(*setup_.tables, files, context, &trees) != 0)
        setup_.store->Publish(std::move(trees));
      else
        was_aborted = true;
    }
    if (was_aborted) {
      if (count != 0) {
        // Icons may have been requested during the walk, so the queue is emptied before the
        // records it points at are freed.
        if (setup_.icons) setup_.icons->Flush();
        setup_.store->Clear();
      }
      count = 0;
      char line[4200];
      std::snprintf(line, sizeof line, BROWSE_LIST_ABORTED, folder.c_str());
      if (setup_.message) setup_.message(line);
    } else {
      Error_Fct(setup_.owner, Level_Trace, BROWSE_TRACE_THREAD_OUT, count);
      if (count == 0) {
        char line[4200];
        std::snprintf(line, sizeof line, script ? BROWSE_LIST_NO_SCRIPT : dicom ? BROWSE_LIST_NO_DICOM : BROWSE_LIST_NO_IMAGE,
                      folder.c_str());
        if (setup_.message) setup_.message(line);
      }
    }
    busy_ = false;
  }
  if (progress) Progress_End(progress);
  progress_ = nullptr;
  // Cleared before the finished hook runs, so a Read prompted by that hook's message finds no
  // running scan and joins this thread.
  running_ = false;
  if (setup_.finished) setup_.finished(was_aborted ? 0 : count);
}

// Takes the pixels from a copy of the kept record or, for DICOM, from a fresh read of the file.
// The labels are optional: when they are missing or do not match, the image is returned without
// them, and just a failed allocation for them gives up the image.
Kest_Image* Browse_Header_Image(Win_Handle owner, const Browse_File& file, const Browse_Header& header) {
  (void)file;
  Kest_Image* image = nullptr;
  if (header.image != nullptr) {
    image = Kest_Image_Header_New(owner);
    if (image == nullptr) return nullptr;
    if (!Kest_Image_Header_Copy(owner, image, header.image)) {
      Kest_Image_Header_Free(owner, image);
      return nullptr;
    }
  } else {
    // The DICOM kind keeps no records: the file's headers are read again and
    // the same one taken.
    Kest_Image_List list(Kest_Image_Header_Read(owner, 0, header.input.c_str(), Image_Format_Id::None));
    // The file may have changed since the scan, so the remembered position is checked against the
    // new list.
    if (!list || header.list_index >= list.Size() || list[header.list_index] == nullptr) return nullptr;
    image = list.Take(header.list_index);
    (void)Kest_Image_Header_Orient(owner, image);
  }
  // From here the image belongs to this function, and each failure has to free it before returning
  // null.
  if (Kest_Image_Image_Read(owner, image) <= 0 || image->data == nullptr) {
    Kest_Image_Header_Free(owner, image);
    return nullptr;
  }

  // Labels: the image's input name with ".tag" appended, when its header
  // describes this very image.
  if (image->input == nullptr) return image;
  const std::string tag = std::string(image->input) + ".tag";
  struct stat st {};
  if (::stat(tag.c_str(), &st) != 0) return image;
  uint32_t offset = 0;
  {
    Thread_Messages_Off quiet;
    Kest_Image_List labels(Kest_Image_Header_Read(owner, 0, tag.c_str(), Image_Format_Id::None));
    if (!labels || labels.Size() == 0 || labels[0] == nullptr || labels[0]->image_id != image->image_id) return image;
    // The label file's own header tells where its label bytes begin.
    offset = labels[0]->pixel_offset;
  }
  std::FILE* f = std::fopen(tag.c_str(), "rb");
  if (f == nullptr) return image;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
    std::fclose(f);
    return image;
  }
  const std::size_t row = image->res_x;
  // One byte per pixel over all slices and frames: 512 × 512 × 20 × 1 gives 5,242,880. Starting
  // from a size_t keeps the product from being computed in int.
  const std::size_t total = row * image->res_y * image->res_z * image->res_t;
  // Zero-filled, so a label file that ends early leaves the remaining pixels at 0, which means no
  // label. At least one byte is requested because calloc may return null for zero bytes, which
  // would look like a lack of memory.
  auto* labels = static_cast<uint8_t*>(std::calloc(total ? total : 1, 1));
  if (labels == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data_tag", total, 1);
    std::fclose(f);
    Kest_Image_Header_Free(owner, image);
    return nullptr;
  }
  for (std::size_t at = 0; row != 0 && at < total; at += row)
    if (std::fread(labels + at, 1, std::min(row, total - at), f) != std::min(row, total - at)) break;
  std::fclose(f);
  // Labels already attached to the image are replaced, so the old block is released first.
  std::free(image->data_TAG);
  image->data_TAG = labels;
  return image;
}
