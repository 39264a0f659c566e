/*
 * Decodes the test values of the scanned files into comparable keys, sorts file indices by them
 * and opens tree items where neighbouring files start to differ. Browse_Sort_Files drives this:
 * table 0 yields the folder tree, later tables go through Browse_Tree_Sorted, and
 * Browse_Tree_Finish sets flags and parent links once all trees stand. A test's index selects both
 * its entry in tables.dicom and its value in the first header's tags, so Build_Dicom has to number
 * the tests first. Displayed values are produced apart from the keys, so anonymous output leaves
 * the order unchanged.
 */
#include "panels/browser/browse_work_sort.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "panels/browser/browse_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"

namespace {

// Classes of decoded values, in their sort order.
enum Rank : uint8_t {
  Missing_First = 0,  // a tag value the file lacks
  Temporal = 1,
  Person = 2,
  Text = 3,
  Bytes = 4,
  Number = 5,
  Not_A_Number = 6,
  Other = 7,           // a value representation nothing decodes
  Missing_Last = 255,  // a named test's value the file lacks
};

// The rank decides which other fields Compare reads; the rest keep their defaults. Text is an
// owned copy, so a key stays valid after the decoder that supplied the value is used again.
struct Key {
  uint8_t rank = Missing_First;
  int64_t a = 0, b = 0;  // temporal: date, time; person: set
  double number = 0;
  std::string text;
};

// Gives a key that carries nothing but its class, so two such keys of equal rank tie unless the
// rank is one whose fields Compare reads.
Key Of_Rank(uint8_t rank) {
  Key k;
  k.rank = rank;
  return k;
}

int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Fields are looked at only when both ranks agree, so values of different classes never need a
// common scale. Missing, NaN and undecodable keys reach the default and tie, which leaves such
// files to the next test or to scan order.
int Compare(const Key& x, const Key& y) {
  if (x.rank != y.rank) return x.rank < y.rank ? -1 : 1;
  switch (x.rank) {
    case Temporal:
    case Person:
      // The difference is taken in 64 bits and reduced to its sign, since narrowing it to int
      // could flip the sign: two times of day can lie more than 80 billion microseconds apart.
      if (x.a != y.a) return Sign(x.a - y.a);
      if (x.b != y.b) return Sign(x.b - y.b);
      return Sign(x.text.compare(y.text));
    case Text:
    case Bytes: return Sign(x.text.compare(y.text));
    case Number: return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    default: return 0;
  }
}

// An unset date becomes -1, a value of its own in the key, so date fields that were never filled
// tie with each other.
int64_t Date_Key(const Kestrovane_Date& d) { return d.set ? Get_Kest_Date(&d) : -1; }
int64_t Time_Key(const Kestrovane_Time& t) {
  // Microseconds since midnight: 01:02:03 with micro 500000 gives 3723 * 1000000 + 500000 =
  // 3723500000. That no longer fits 32 bits, hence the cast on the hour before the first
  // multiplication. Midnight is 0, so -1 stays distinct for an unset time.
  return t.set ? ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000000 + t.micro : -1;
}

// Matches Kest_Name_Cmp: unset first, then the five parts without case.
Key Person_Key(const Kestrovane_Name& n) {
  Key k;
  k.rank = Person;
  k.a = Name_Is_Set(&n) ? 1 : 0;
  for (const char* part : {n.family, n.given, n.middle, n.prefix, n.suffix}) {
    for (const char* p = part; p && *p; ++p) k.text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    // The terminator after each part sorts below any letter, so a shorter family name comes first
    // whatever the given name is: "li\0zoe" precedes "lia\0ann". Without it the parts would run
    // together and "li" + "anna" would equal "lian" + "na".
    k.text.push_back('\0');
  }
  return k;
}

Key Number_Key(double v) {
  Key k;
  // NaN gets its own rank because it is neither less nor greater than any number. Left among the
  // numbers it would tie with all of them, and std::stable_sort needs a consistent ordering.
  k.rank = std::isnan(v) ? Not_A_Number : Number;
  k.number = std::isnan(v) ? 0 : v;
  return k;
}

// Only a null pointer counts as missing. An empty string keeps the Text rank and sorts before the
// other texts.
Key Text_Key(const char* s, uint8_t missing) {
  Key k;
  if (s == nullptr) {
    k.rank = missing;
    return k;
  }
  k.rank = Text;
  k.text = s;
  return k;
}

// A node over a stored value, for dicomlib's decoders.
DICOM_List Node_Of(const Browse_Tag_Value& v) {
  DICOM_List node{};
  node.mode = v.mode;
  node.flag = 0;
  node.group = static_cast<uint16_t>(v.group);
  node.element = static_cast<uint16_t>(v.element);
  node.vr = v.vr;
  node.vr_dict = v.vr;
  node.count = 1;
  node.length = static_cast<int32_t>(v.length);
  // The node borrows the bytes of v, so it must not outlive v. The const_cast only satisfies the
  // field's type.
  node.data = const_cast<uint8_t*>(v.data.data());
  return node;
}

// Each list entry must have two characters, as both are read to form the code.
bool Vr_In(uint16_t vr, std::initializer_list<const char*> list) {
  for (const char* s : list)
    if (vr == DICOM_VR_Code(s[0], s[1])) return true;
  return false;
}

Key Tag_Key(const Browse_Tag_Value* v) {
  Key k;
  // A length larger than the bytes held is treated as no value, so the decoders below are not
  // handed a node that claims more data than exists.
  if (v == nullptr || v->length == 0 || v->data.size() < v->length) return k;  // Missing_First
  const DICOM_List node = Node_Of(*v);
  const uint16_t vr = v->vr;
  if (Vr_In(vr, {"DA", "DT", "TM"})) {
    k.rank = Temporal;
    Kestrovane_Date date{};
    Kestrovane_Time time{};
    if (vr != DICOM_VR_Code('T', 'M'))
      if (const Kestrovane_Date* d = NEMA_Value_Date(&node, 0)) {
        // The decoder returns a pointer to const, so postprocessing works on a local copy.
        date = *d;
        (void)Kest_Date_Postproc(&date, 0);
      }
    if (vr != DICOM_VR_Code('D', 'A'))
      if (const Kestrovane_Time* t = NEMA_Value_Time(&node, 0)) {
        time = *t;
        (void)Kest_Time_Postproc(&time);
      }
    // For DA the time stays unset and for TM the date does, so that half of the key is -1 for all
    // values of the same representation and has no influence on the order.
    k.a = Date_Key(date);
    k.b = Time_Key(time);
  } else if (vr == DICOM_VR_Code('P', 'N')) {
    const Kestrovane_Name* n = NEMA_Value_Name(&node, 0);
    Kestrovane_Name none{};
    // When no name can be decoded, a zeroed name stands in and the key still has the Person rank
    // with five empty parts.
    k = Person_Key(n ? *n : none);
  } else if (Vr_In(vr, {"AE", "AS", "CS", "LO", "LT", "SH", "ST", "UI", "UT"})) {
    k.rank = Text;
    // At most 1024 characters enter the key, which bounds memory per file; values that differ only
    // beyond that point tie. Bytes below have the same limit.
    if (char** texts = NEMA_Value_Str(&node, 0); texts && texts[0]) k.text.assign(texts[0], strnlen(texts[0], 1024));
  } else if (Vr_In(vr, {"OB", "OW", "OX", "UN"})) {
    k.rank = Bytes;
    uint32_t count = 0;
    if (const uint8_t* bytes = NEMA_Value_Hex(&node, 0, &count))
      k.text.assign(reinterpret_cast<const char*>(bytes), std::min<uint32_t>(count, 1024));
  } else if (Vr_In(vr, {"DS", "FD", "FL", "IS"})) {
    const float* f = NEMA_Value_Float(&node, 0);
    // A numeric value that does not decode takes the Other rank and lands after the numbers and
    // NaN, not among the missing values at the front.
    k = f ? Number_Key(*f) : Of_Rank(Other);
  } else if (Vr_In(vr, {"AT", "SL", "SS", "UH", "UL", "US"})) {
    const int32_t* i = NEMA_Value_Int(&node, 0);
    k = i ? Number_Key(*i) : Of_Rank(Other);
  } else {
    k.rank = Other;
  }
  return k;
}

// Returns the date and hands out the time that belongs to it. Both point into the image record,
// and any key besides study and series date selects the image date, so callers filter the key
// first.
const Kestrovane_Date* Date_Of(const Kest_Image* im, uint16_t key, const Kestrovane_Time** time) {
  switch (key) {
    case BROWSE_KEY_STUDY_DATE: *time = &im->g1.study_time; return &im->g1.study_date;
    case BROWSE_KEY_SERIES_DATE: *time = &im->g1.series_time; return &im->g1.series_date;
    default: *time = &im->g1.image_time; return &im->g1.image_date;
  }
}

// On false *out is left alone; callers take that as the sign that the key is no number.
bool Number_Of(const Kest_Image* im, uint16_t key, int32_t* out) {
  switch (key) {
    case BROWSE_KEY_STUDY_NUM: *out = im->g1.study_num; return true;
    case BROWSE_KEY_SERIES_NUM: *out = im->g1.series_num; return true;
    case BROWSE_KEY_ACQUISITION_NUM: *out = im->g1.acquisition_num; return true;
    case BROWSE_KEY_IMAGE_NUM: *out = im->g1.image_num; return true;
    default: return false;
  }
}

// Falls back to the accession number, so only the three text keys should be passed. The result
// points into the image record and may be null, which callers check.
const char* Text_Of(const Kest_Image* im, uint16_t key) {
  switch (key) {
    case BROWSE_KEY_PATIENT_ID: return im->g3.patient_ID;
    case BROWSE_KEY_STUDY_ID: return im->g1.study_ID;
    default: return im->g1.accession_num;
  }
}

// Prefers the loaded image's position to the one in the first header. Both callers test for empty
// headers beforehand, so a file without headers counts as missing rather than as NaN.
float Pos_D(const Browse_File& f) {
  if (const Kest_Image* im = f.Image()) return im->g1.pos_d;
  return f.headers.empty() ? NAN : f.headers[0].pos_d;
}

Key Named_Key(const Browse_File& f, uint16_t key) {
  // File name and position are handled before the image is looked up, since they can be answered
  // for a file that has none.
  if (key == BROWSE_KEY_FILE_NAME) return Text_Key(f.name.c_str(), Missing_Last);
  if (key == BROWSE_KEY_POS_D) return f.headers.empty() ? Of_Rank(Missing_Last) : Number_Key(Pos_D(f));
  const Kest_Image* im = f.Image();
  if (im == nullptr) return Of_Rank(Missing_Last);
  int32_t n = 0;
  const Kestrovane_Time* time = nullptr;
  switch (key) {
    case BROWSE_KEY_PATIENT_NAME: return Person_Key(im->g3.patient_name);
    case BROWSE_KEY_PATIENT_ID:
    case BROWSE_KEY_STUDY_ID:
    case BROWSE_KEY_ACCESSION_NUM: return Text_Key(Text_Of(im, key), Missing_Last);
    case BROWSE_KEY_STUDY_DATE:
    case BROWSE_KEY_SERIES_DATE:
    case BROWSE_KEY_IMAGE_DATE: {
      Key k;
      k.rank = Temporal;
      // Only the day goes into the key; b stays 0, so two studies of the same date tie and the
      // next test decides. The time pointer is filled because Date_Of demands it.
      k.a = Date_Key(*Date_Of(im, key, &time));
      return k;
    }
    default:
      if (Number_Of(im, key, &n)) return Number_Key(n);
      return Of_Rank(Other);
  }
}

// Tags lie in the order of tables.dicom, which makes the test's index the position here. Null
// covers both a file without headers and one with fewer tags than the tables expect.
const Browse_Tag_Value* Stored(const Browse_File& f, uint16_t index) {
  if (f.headers.empty() || index >= f.headers[0].tags.size()) return nullptr;
  return &f.headers[0].tags[index];
}

Key Test_Key(const Browse_Tables& tables, const Browse_File& f, const Browse_Test& test) {
  if (test.group == BROWSE_NAMED_GROUP) return Named_Key(f, test.element);
  (void)tables;
  return Tag_Key(Stored(f, test.index));
}

// Every test of a table for one file, level after level.
std::vector<Key> Keys_Of(const Browse_Tables& tables, const Browse_Sort& sort, const Browse_File& f) {
  // The number and order of keys depend on the table alone, so the vectors of two files line up
  // position by position. Browse_Tree_Sorted relies on this when it cuts them into levels.
  std::vector<Key> keys;
  for (const Browse_Level& level : sort.levels)
    for (const Browse_Test& test : level.tests) keys.push_back(Test_Key(tables, f, test));
  return keys;
}

// The first differing test decides, so tests of earlier levels outweigh those of later ones.
int Compare_Keys(const std::vector<Key>& x, const std::vector<Key>& y) {
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (const int c = Compare(x[i], y[i]); c != 0) return c;
  return 0;
}

void Write(const Browse_Sort_Context& c, const char* format, const char* arg = nullptr) {
  if (c.progress != nullptr) Progress_Write(c.progress, format, arg);
}
// An empty std::function throws when called, so it is tested first; without a callback the sort
// simply cannot be aborted.
bool Aborted(const Browse_Sort_Context& c) { return c.aborted && c.aborted(); }

// The value shown for an item of test `index` of `f`; empty for none.
std::string Value_Of(const Browse_Tables& tables, uint32_t flags, const Browse_File& f, const Browse_Dicom_Entry& e,
                     uint16_t index) {
  const bool anonymous = (flags & BROWSE_ANONYMOUS) != 0;
  char text[1100];
  if (e.group == BROWSE_NAMED_GROUP) {
    const Kest_Image* im = f.Image();
    const Kestrovane_Time* time = nullptr;
    int32_t n = 0;
    switch (e.element) {
      // A file name item gets its title but no value.
      case BROWSE_KEY_FILE_NAME: return {};
      case BROWSE_KEY_POS_D:
        if (f.headers.empty()) return {};
        std::snprintf(text, sizeof text, "%.2f", Pos_D(f));
        return text;
      case BROWSE_KEY_PATIENT_NAME:
        if (anonymous) return BROWSE_ANON_NAME;
        if (im && Name_Is_Set(&im->g3.patient_name))
          if (const char* s = Name_2_Str(&im->g3.patient_name)) return s;
        return BROWSE_UNDEFINED;
      case BROWSE_KEY_PATIENT_ID:
        // The substitute is returned before the file is consulted, so it appears even where the
        // file has no ID. Without the flag the ID is handled like the other two texts.
        if (anonymous) return BROWSE_ANON_ID;
        [[fallthrough]];
      case BROWSE_KEY_STUDY_ID:
      case BROWSE_KEY_ACCESSION_NUM:
        if (im && Text_Of(im, e.element)) return Text_Of(im, e.element);
        return BROWSE_UNDEFINED;
      case BROWSE_KEY_STUDY_DATE:
      case BROWSE_KEY_SERIES_DATE:
      case BROWSE_KEY_IMAGE_DATE:
        if (im) {
          const Kestrovane_Date* date = Date_Of(im, e.element, &time);
          if (date->set)
            if (const char* s = Time_2_Str(date, time)) return s;
        }
        return BROWSE_UNDEFINED;
      default:
        if (im && Number_Of(im, e.element, &n)) {
          std::snprintf(text, sizeof text, "%d", n);
          return text;
        }
        // With an image, a key that nothing here knows gives an empty value; without one the value
        // is reported as undefined.
        return im ? std::string() : std::string(BROWSE_UNDEFINED);
    }
  }
  (void)tables;
  // Group 0010 elements 0010, 0020 and 0040 are patient name, ID and sex. They are replaced before
  // the stored value is read, matching the named keys above.
  if (anonymous && e.group == 0x0010) {
    if (e.element == 0x0010) return BROWSE_ANON_NAME;
    if (e.element == 0x0020) return BROWSE_ANON_ID;
    if (e.element == 0x0040) return BROWSE_ANON_SEX;
  }
  const Browse_Tag_Value* v = Stored(f, index);
  return v == nullptr ? std::string() : Browse_Tag_Text(*v);
}

// Levels without tests give items without title.
constexpr uint16_t No_Test = 0xFFFF;

// Resets everything it sets, because Browse_Tree_Sorted calls it again on an existing item when
// another test turns out to distinguish it. item->file has to be assigned beforehand, as the value
// is taken from that file.
void Title(const Browse_Tables& tables, uint32_t flags, Browse_Tree* item, uint16_t index) {
  item->test = index;
  item->title.clear();
  item->has_title = false;
  item->name.clear();
  if (index == No_Test || index >= tables.dicom.size() || item->file == nullptr) return;
  const Browse_Dicom_Entry& e = tables.dicom[index];
  if (e.group == BROWSE_NAMED_GROUP) {
    if (const Browse_Key_Word* key = Browse_Key_Of(e.element)) {
      item->title = key->title;
      item->has_title = true;
    }
  } else if (flags & BROWSE_TAG_NUMBERS) {
    char text[32];
    std::snprintf(text, sizeof text, BROWSE_TAG_TITLE, e.group, e.element);
    item->title = text;
    item->has_title = true;
  } else if (!e.name.empty()) {
    item->title = e.name;
    item->has_title = true;
  }
  item->name = Value_Of(tables, flags, *item->file, e, index);
}

// The root has no siblings and is therefore marked last from the start. It borrows the first file
// for its title; without files it stays untitled.
std::unique_ptr<Browse_Tree> Root_For(const std::vector<Browse_File*>& files) {
  auto root = std::make_unique<Browse_Tree>();
  root->kind = BROWSE_ITEM_ROOT;
  root->flags = BROWSE_TREE_LAST;
  root->state = BROWSE_SELECT_NONE;
  if (!files.empty()) {
    root->title = files[0]->parent;
    root->has_title = true;
    root->file = files[0];
  }
  return root;
}

}  // namespace

std::string Browse_Tag_Text(const Browse_Tag_Value& value) {
  if (value.length == 0) return {};
  char text[1100];
  const DICOM_List node = Node_Of(value);
  if (const char* s = DICOM_Attribute_Stool_Data(&node, text, sizeof text)) return s;
  return {};
}

// Decodes the keys of both files on each call, which suits single comparisons; Browse_Tree_Sorted
// keeps the keys instead. An unknown table makes all files equal.
int Browse_Compare_Files(const Browse_Tables& tables, std::size_t table, const Browse_File& a, const Browse_File& b) {
  if (table >= tables.sorts.size()) return 0;
  const Browse_Sort& sort = tables.sorts[table];
  return Compare_Keys(Keys_Of(tables, sort, a), Keys_Of(tables, sort, b));
}

std::unique_ptr<Browse_Tree> Browse_Tree_By_File(const std::vector<Browse_File*>& files, bool script) {
  std::unique_ptr<Browse_Tree> root = Root_For(files);
  const std::string& top = files.empty() ? std::string() : files[0]->parent;
  for (Browse_File* f : files) {
    std::string rest = f->path;
    // Only the part below the first file's parent becomes folders: with parent "/data", the path
    // "/data/a/b" leaves "a" and "b". A path that does not start with the parent keeps all its
    // components.
    if (rest.compare(0, top.size(), top) == 0) rest.erase(0, top.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    Browse_Tree* at = root.get();
    std::size_t start = 0;
    while (start < rest.size()) {
      std::size_t stop = rest.find('/', start);
      if (stop == std::string::npos) stop = rest.size();
      const std::string folder = rest.substr(start, stop - start);
      start = stop + 1;
      // Doubled slashes produce empty components, which would otherwise become untitled folders.
      if (folder.empty()) continue;
      Browse_Tree* found = nullptr;
      for (const auto& c : at->children)
        if (c->kind == BROWSE_ITEM_FOLDER && c->title == folder) found = c.get();
      if (found == nullptr) {
        found = at->Add_Child(BROWSE_ITEM_FOLDER);
        found->title = folder;
        found->has_title = true;
        // A folder refers to the file that first needed it; later files in the same folder reuse
        // the item.
        found->file = f;
      }
      at = found;
    }
    Browse_Tree* item = at->Add_Child(script ? BROWSE_ITEM_SCRIPT : BROWSE_ITEM_GROUP);
    item->title = f->name;
    item->has_title = true;
    item->file = f;
  }
  return root;
}

std::unique_ptr<Browse_Tree> Browse_Tree_Sorted(const Browse_Tables& tables, std::size_t table,
                                                const std::vector<Browse_File*>& files,
                                                const Browse_Sort_Context& context) {
  std::unique_ptr<Browse_Tree> root = Root_For(files);
  if (table >= tables.sorts.size() || !tables.sorts[table].named) return root;
  const Browse_Sort& sort = tables.sorts[table];
  const std::size_t depth = sort.levels.size();
  if (depth == 0) return root;

  // One key vector per file, then a stable sort of the indices.
  std::vector<std::vector<Key>> keys(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    keys[i] = Keys_Of(tables, sort, *files[i]);
    // Polls once per 64 files, at indices 63, 127 and so on, to keep the callback's cost small
    // beside the decoding.
    if ((i & 63) == 63 && Aborted(context)) return nullptr;
  }
  NEMA_Value_Cleanup();
  // Sorting indices leaves files and keys in place, and lets the loop below find both through the
  // same number.
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return Compare_Keys(keys[x], keys[y]) < 0; });

  // Where each level's keys start in a key vector.
  std::vector<std::size_t> first(depth + 1, 0);
  // Levels with 1, 2 and 1 tests give 0, 1, 3, 4: level l owns the keys from first[l] up to, but
  // excluding, first[l + 1].
  for (std::size_t l = 0; l < depth; ++l) first[l + 1] = first[l] + sort.levels[l].tests.size();
  auto first_test = [&](std::size_t l) { return sort.levels[l].tests.empty() ? No_Test : sort.levels[l].tests[0].index; };

  // current[l] is the item that level l adds its children to: the root for level 0, otherwise the
  // newest item of the level above.
  std::vector<Browse_Tree*> current(depth + 1, nullptr);
  current[0] = root.get();
  const std::vector<Key>* previous = nullptr;
  for (std::size_t n = 0; n < order.size(); ++n) {
    if ((n & 63) == 63) {
      if (context.progress) Progress_PingPong(context.progress, 1);
      if (Aborted(context)) return nullptr;
    }
    Browse_File* f = files[order[n]];
    const std::vector<Key>& mine = keys[order[n]];
    // The first file has nothing to be compared with, so it opens an item on every level.
    bool differ = previous == nullptr;
    for (std::size_t l = 0; l < depth; ++l) {
      uint16_t index = first_test(l);
      bool here = differ;
      if (!differ)
        for (std::size_t t = first[l]; t < first[l + 1]; ++t)
          if (Compare(mine[t], (*previous)[t]) != 0) {
            // The item is titled by the test that separates the files. If series and image number
            // share a level and two files agree on the series, the new item shows the image
            // number. A level without tests finds no difference of its own.
            index = sort.levels[l].tests[t - first[l]].index;
            here = true;
            break;
          }
      if (!here) continue;
      Browse_Tree* parent = current[l];
      Browse_Tree* child = parent->Add_Child(l + 1 == depth ? BROWSE_ITEM_FILE : BROWSE_ITEM_GROUP);
      child->file = f;
      Title(tables, context.flags, child, index);
      // The first child was titled before anything was known to distinguish it. Once a second one
      // arrives, it takes over the separating test, so that in the example above both siblings
      // show image numbers.
      if (parent->children.size() == 2 && parent->children[0]->test != index)
        Title(tables, context.flags, parent->children[0].get(), index);
      current[l + 1] = child;
      // A new item has no children yet, so all deeper levels must open theirs too, even where
      // their own keys match the previous file.
      differ = true;
    }
    // All tests matched the previous file. The file still gets an item of its own, beside the
    // previous one, since otherwise it would vanish from the tree.
    if (!differ) {
      Browse_Tree* child = current[depth - 1]->Add_Child(BROWSE_ITEM_FILE);
      child->file = f;
      Title(tables, context.flags, child, first_test(depth - 1));
      current[depth] = child;
    }
    // Pointing into keys is fine because the vector is not resized after the sort.
    previous = &mine;
  }
  NEMA_Value_Cleanup();
  return root;
}

// Flags are only added, never cleared, so it has to run after the last child is in place; a child
// appended later would leave an outdated leaf or last mark behind.
void Browse_Tree_Finish(Browse_Tree* root) {
  if (root == nullptr) return;
  if (root->children.empty()) {
    root->flags |= BROWSE_TREE_LEAF;
    return;
  }
  root->flags |= BROWSE_TREE_EXPANDED;
  root->children.back()->flags |= BROWSE_TREE_LAST;
  for (auto& c : root->children) {
    c->parent = root;
    Browse_Tree_Finish(c.get());
  }
}

namespace {
void Lines(const Browse_Tree* item, int depth, std::vector<std::string>* out) {
  const std::string indent(4 * depth, ' ');
  char count[32] = "";
  if (item->kind != BROWSE_ITEM_FILE)
    std::snprintf(count, sizeof count, BROWSE_DUMP_CHILDREN, static_cast<int>(item->children.size()));
  char line[2048];
  // Longer lines are cut to the buffer, 2047 characters. Neither flags nor parents are read, so
  // trees can be dumped before Browse_Tree_Finish.
  std::snprintf(line, sizeof line, BROWSE_DUMP_TREE, indent.c_str(), item->title.c_str(), item->name.empty() ? "" : " = ",
                item->name.c_str(), count);
  out->push_back(line);
  for (const auto& c : item->children) Lines(c.get(), depth + 1, out);
}

// Looks at the leaf flag, so an unfinished tree yields nothing. Selected groups add no file
// themselves; their leaves must carry the selected state.
void Collect(const Browse_Tree* item, std::vector<Browse_File*>* out) {
  if ((item->flags & BROWSE_TREE_LEAF) && (item->state & BROWSE_SELECT_MASK) == BROWSE_SELECT_ALL && item->file)
    out->push_back(item->file);
  for (const auto& c : item->children) Collect(c.get(), out);
}
}  // namespace

std::vector<std::string> Browse_Tree_Lines(const Browse_Tree* root) {
  std::vector<std::string> out;
  if (root) Lines(root, 0, &out);
  return out;
}

void Browse_Tree_Dump(Win_Handle owner, const Browse_Tree* root) {
  for (const std::string& line : Browse_Tree_Lines(root)) Error_Fct(owner, Level_Trace, "%s", line.c_str());
}

std::vector<Browse_File*> Browse_Tree_Selection(const Browse_Tree* root) {
  std::vector<Browse_File*> out;
  if (root) Collect(root, &out);
  return out;
}

int Browse_Sort_Files(const Browse_Tables& tables, const std::vector<Browse_File*>& files,
                      const Browse_Sort_Context& context, std::vector<std::unique_ptr<Browse_Tree>>* trees) {
  trees->clear();
  Write(context, BROWSE_PROGRESS_SORT_FILES);
  if (Aborted(context)) return 0;
  Write(context, BROWSE_PROGRESS_SORT_TREES);
  // The folder tree is built even when no table is defined, hence at least 1. Its place is table
  // 0, so tree t belongs to table t.
  const std::size_t count = std::max<std::size_t>(tables.sorts.size(), 1);
  Write(context, BROWSE_PROGRESS_SORTING, tables.sorts.empty() ? BROWSE_TABLE_0 : tables.sorts[0].name.c_str());
  trees->push_back(Browse_Tree_By_File(files, (context.flags & BROWSE_SCRIPT) != 0));
  Browse_Tree_Dump(context.owner, trees->back().get());
  for (std::size_t t = 1; t < count; ++t) {
    if (Aborted(context)) break;
    Write(context, BROWSE_PROGRESS_SORTING, tables.sorts[t].name.c_str());
    std::unique_ptr<Browse_Tree> tree = Browse_Tree_Sorted(tables, t, files, context);
    if (tree == nullptr) break;
    Browse_Tree_Dump(context.owner, tree.get());
    trees->push_back(std::move(tree));
  }
  // Trees are delivered all or none: a null tree leaves the loop early and the count falls short.
  // The result is also 0 for an empty file list, but then *trees is filled.
  if (Aborted(context) || trees->size() != count) {
    trees->clear();
    return 0;
  }
  for (auto& tree : *trees) Browse_Tree_Finish(tree.get());
  Write(context, BROWSE_PROGRESS_SORT_DONE);
  return static_cast<int>(files.size());
}
