// The "Read:" word: opening image files, the names it composes, the parts of
// an image line, multi-frame records, label files, over-long names and the
// per-image offsets; a header read leaves other threads' traces alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/system_load/test_read_fixture.h"
#include "tests/testkit/samples.h"

namespace Read_Image_fs = std::filesystem;
using read_test::Q;

namespace {

class Read_Image : public read_test::Read_Test {
 protected:
  // The base SetUp() comes first, then the modules are started, so each test body can call Parse()
  // and Line() at once.
  void SetUp() override {
    Read_Test::SetUp();
    Load();
  }
  // dir() ends in '/' and can be joined to a name directly; path() has no final '/', which some
  // tests need.
  testkit::Temp_Dir data_;
};

TEST_F(Read_Image, OpensOneFileAndRefusesTheSameFileTwice) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  EXPECT_EQ(Parse({"image", Q(ct)}), 2);  // one image, plus 1
  ASSERT_EQ(File_Nb(), 1u);
  EXPECT_EQ(std::string(File(0)->Path), ct);
  EXPECT_EQ(File(0)->Record_Nb, 1);
  EXPECT_EQ(File(0)->Records[0]->read_marker, 0xAC);
  EXPECT_EQ(Frames(), 1);
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), Read_Image_fs::path(ct).parent_path().string() + "/");

  sink_.clear();
  // The first opening used "image" and this one uses "file", so the duplicate is found across both
  // sub-commands. The result 1 means no image was added.
  EXPECT_EQ(Parse({"file", Q(ct)}), 1);
  EXPECT_TRUE(Said(Level_Warning, "Duplicate file!"));
  EXPECT_TRUE(Said(Level_Warning, "\"" + ct + "\""));
  EXPECT_EQ(File_Nb(), 1u);
  EXPECT_EQ(Frames(), 1);
}

TEST_F(Read_Image, ComposesNamesFromPathPatientAndDefaultFolder) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  // Both links lead to the same sample, yet both open below: files are told apart by path, not by
  // what the link points to.
  Read_Image_fs::create_symlink(ct, data_.path() / "P1.dcm");
  Read_Image_fs::create_symlink(ct, data_.path() / "x.dcm");
  const std::string folder = data_.path().string();  // without its '/'

  // The folder is typed without its final '/', and the two variables must hold it with one, since
  // names are joined straight to them.
  ASSERT_EQ(Line("read: path " + Q(folder)), 1);
  EXPECT_EQ(Text("$READ_PATH"), folder + "/");
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), folder + "/");
  ASSERT_EQ(Line("read: patient \"P1\""), 1);
  // $PATH and $PATIENT take the values of the two lines before, giving the folder followed by
  // "/P1.dcm".
  ASSERT_EQ(Line("read: image \"$PATH$PATIENT.dcm\""), 1);
  ASSERT_EQ(File_Nb(), 1u);
  EXPECT_EQ(std::string(File(0)->Path), folder + "/P1.dcm");

  // A bare name without quotes, looked for in the default folder that "read: path" has set.
  ASSERT_EQ(Line("read: image x.dcm"), 1);
  ASSERT_EQ(File_Nb(), 2u);
  EXPECT_EQ(std::string(File(1)->Path), folder + "/x.dcm");
}

// The folder of a typed name becomes the default one; a bare name is read
// from it and leaves it as it is.
TEST_F(Read_Image, TheDefaultFolderFollowsTheLastTypedFolder) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  // The dot in "a.series" must not be taken for the start of an extension when the folder is split
  // off.
  const std::string a = data_.dir() + "a.series/", b = data_.dir() + "b/";
  Read_Image_fs::create_directories(a);
  Read_Image_fs::create_directories(b);
  Read_Image_fs::create_symlink(ct, a + "1.dcm");
  Read_Image_fs::create_symlink(ct, b + "2.dcm");
  Read_Image_fs::create_symlink(ct, b + ".3.dcm");
  ASSERT_EQ(Line("read: image " + Q(a + "1.dcm")), 1);
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), a);
  ASSERT_EQ(Line("read: image " + Q(b + "2.dcm")), 1);
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), b);
  // The file exists only in b, so opening it proves the last typed folder was used. Its leading
  // dot must not make the name count as a bare extension.
  ASSERT_EQ(Line("read: image .3.dcm"), 1);
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), b);
  ASSERT_EQ(File_Nb(), 3u);
  bool read_from_b = false;
  // Searches the whole list, so the test does not depend on where the file is placed.
  for (std::uint32_t i = 0; i < File_Nb(); ++i) read_from_b = read_from_b || std::string(File(i)->Path) == b + ".3.dcm";
  EXPECT_TRUE(read_from_b);
}

TEST_F(Read_Image, LineParts) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  // The t and z parts set the offset, in upper case too, while i, p and g leave it at 0. In "i=3
  // t=4" the first part must not stop the second from being read.
  const struct {
    const char* parts;
    float offset;
  } cases[] = {
      {"t=12.5", 12.5f},       {"z=12.5", 12.5f}, {"T=-2.5", -2.5f},
      {"i=3", 0.0f},           {"p=1 g=2", 0.0f}, {"i=3 t=4", 4.0f},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new link, f0.dcm to f5.dcm, for each case: the same path again would be refused as a
    // duplicate.
    const Read_Image_fs::path link = data_.path() / ("f" + std::to_string(n++) + ".dcm");
    Read_Image_fs::create_symlink(ct, link);
    ASSERT_EQ(Line("read: image " + Q(link.string()) + " " + c.parts), 1) << c.parts;
    Vorlan_2D_File* file = nullptr;
    for (std::uint32_t i = 0; i < File_Nb(); ++i)
      if (link.string() == File(i)->Path) file = File(i);
    ASSERT_NE(file, nullptr) << c.parts;
    EXPECT_FLOAT_EQ(file->Record_Shift[0], c.offset) << c.parts;
  }
}

// A sink that, at the reader's warning about the pixels' offset (so while the
// header is being read on this thread), runs a worker thread that traces and
// waits for it; it keeps the lines the worker's traces arrive as.
struct During_Read {
  static constexpr int Worker_Lines = 5;
  // The sink in force before the test. It must be set before Sink is installed, because Sink
  // passes its lines on to it. The state is static since Sink is installed as a plain function
  // pointer and has no object to keep it in.
  static inline Error_Sink previous = nullptr;
  // Lets one worker start, however often the warning comes. The worker's own lines are caught by
  // the first branch of Sink and never reach this flag.
  static inline bool fired = false;
  static inline std::mutex mutex;
  static inline std::vector<std::string> worker_lines;

  // Runs on two threads: on the reading thread for the reader's messages, and on the worker for
  // its traces.
  static int Sink(Win_Handle owner, int level, const char* text) {
    if (std::strncmp(text, "worker trace", 12) == 0) {
      std::lock_guard<std::mutex> lock(mutex);
      worker_lines.emplace_back(text);
    } else if (level == Level_Warning && std::strstr(text, "image offset") != nullptr && !fired) {
      // Set before the worker starts, so a later warning of the same kind cannot start another.
      fired = true;
      std::thread worker([] {
        for (int i = 0; i < Worker_Lines; ++i) Error_Fct(hwnd, Level_Trace, "worker trace %d", i);
      });
      // The header read stands still here until the worker has finished, so its traces must get
      // through in the middle of the read. The mutex must not be held at this point, as the worker
      // takes it to add its lines.
      worker.join();
    }
    // Lines of both threads are passed on, but not at the same time, since the reading thread
    // waits in join() while the worker runs.
    return previous(owner, level, text);
  }
};

TEST_F(Read_Image, WorkerTracesAllArriveWhileAHeaderIsRead) {
  // DICM at 256: the reader takes the plain pixels from the end and warns.
  const Read_Image_fs::path single = data_.path() / "single.dcm";
  read_test::Write_Multi_Frame(single, 1);
  const std::string late = data_.dir() + "late.dcm";
  {
    // The inner scope closes the stream, so the file is complete on disk before it is parsed.
    std::ofstream out(late, std::ios::binary);
    // The written file already has DICM at 128; 128 more zero bytes in front move it to 256.
    out << std::string(128, '\0') << read_test::Read_All(single);
  }
  During_Read::previous = User_Error_Fct;
  User_Error_Fct = &During_Read::Sink;
  Flag_Trace = 1;  // tracing, below the level that shows header dumps
  EXPECT_EQ(Parse({"image", Q(late)}), 2);
  // Tracing and the sink are put back before the checks, because a failed ASSERT leaves the test
  // at once and would skip this.
  Flag_Trace = 0;
  User_Error_Fct = During_Read::previous;

  ASSERT_TRUE(During_Read::fired) << "the reader did not warn during the read";
  std::vector<std::string> expected;
  for (int i = 0; i < During_Read::Worker_Lines; ++i) expected.push_back("worker trace " + std::to_string(i));
  std::lock_guard<std::mutex> lock(During_Read::mutex);
  // Compares the whole list, so a lost, repeated or reordered trace fails.
  EXPECT_EQ(During_Read::worker_lines, expected);
}

TEST_F(Read_Image, SplitsMultiFrameRecordsInFrameOrder) {
  VORLAN_SAMPLE(dose, read_test::Sample_Package, "rtdose.dcm");
  // 15 frames plus 1.
  EXPECT_EQ(Parse({"image", Q(dose)}), 16);
  ASSERT_EQ(File_Nb(), 1u);
  Vorlan_2D_File* file = File(0);
  ASSERT_EQ(file->Record_Nb, 15);
  EXPECT_EQ(Frames(), 15);
  for (int i = 0; i < 15; ++i) {
    const Kest_Image* r = file->Records[i];
    EXPECT_EQ(r->res_z * r->res_t, 1) << i;
    EXPECT_EQ(r->read_marker, 0xAC) << i;
    // Checks the sum, so it does not matter which of the two indices counts the frames: it has to
    // be 1 for the first record and 15 for the last.
    EXPECT_EQ(r->slice_index + r->time_index, std::uint32_t(i + 1)) << i;
  }
}

TEST_F(Read_Image, LabelFilesAreRefusedWithOnePopUp) {
  Flag_Trace = 1;
  // Upper case and a longer extension that begins with "tag" have to be refused as well.
  for (const char* name : {"a.tag", "b.TAG", "c.tagx"}) {
    const std::string path = data_.write(name, "x");
    EXPECT_EQ(Parse({"image", Q(path)}), 1) << name;
  }
  Flag_Trace = 0;
  EXPECT_EQ(File_Nb(), 0u);
  int popups = 0;
  int skipped = 0;
  for (const auto& m : sink_.messages()) {
    // A comparison adds 0 or 1. The sink is not cleared between the files, so both totals cover
    // all three.
    popups += m.text.find("pop-up \"Openning TAG Images\"") != std::string::npos;
    skipped += m.level == Level_Report && m.text.find("skipping\t TAG:") != std::string::npos;
  }
  // The pop-up appears for the first file and is not repeated, while the skipping line comes once
  // per file.
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(skipped, 3);
}

TEST_F(Read_Image, MissingAndUnknownFilesAddNothing) {
  // A file that cannot be opened still gives 1, no images plus 1: the line was understood, and the
  // failure is told by the message.
  EXPECT_EQ(Parse({"image", Q(data_.dir() + "none.dcm")}), 1);
  EXPECT_TRUE(Said(Level_Warning, "Unable to open file !"));
  EXPECT_EQ(Parse({"image", Q(data_.write("plain.txt", "just some text, no image here"))}), 1);
  EXPECT_TRUE(Said(Level_Warning, "unknown image format !"));
  // The name has a space, so it would fall into two arguments without the quotes.
  std::filesystem::create_directories(data_.dir() + "a folder");
  EXPECT_EQ(Parse({"image", Q(data_.dir() + "a folder")}), 1);
  EXPECT_TRUE(Said(Level_Warning, "Is a directory"));
  EXPECT_EQ(File_Nb(), 0u);
}

TEST_F(Read_Image, OverLongNamesAreRefused) {
  const std::string long_folder = "/" + std::string(780, 'd');
  EXPECT_EQ(Parse({"image", Q(long_folder + "/x.dcm")}), 1);
  EXPECT_TRUE(Said(Level_Warning, " path too long"));

  // The composed name is checked, not only what was typed.
  Set_Text("$READ_PATH", "/" + std::string(700, 'p') + "/");
  sink_.clear();
  // What is typed has 109 characters, but with the 702 of $READ_PATH in place of "$PATH" the name
  // grows to 806.
  EXPECT_EQ(Parse({"image", Q("$PATH" + std::string(100, 'n') + ".dcm")}), 1);
  EXPECT_TRUE(Said(Level_Warning, " path too long"));

  // A known short value, so the check after the refused "path" line can show that the old folder
  // was kept.
  Set_Text("$READ_PATH", "/r/");
  sink_.clear();
  EXPECT_EQ(Parse({"path", Q(long_folder)}), 1);
  EXPECT_TRUE(Said(Level_Warning, " path too long"));
  EXPECT_EQ(Text("$READ_PATH"), "/r/");

  // Kept for comparison: a refused folder must leave the scratch directory unchanged.
  const std::string scratch = Kest_Scratch_Dir;
  sink_.clear();
  EXPECT_EQ(Parse({"scratch", Q(long_folder)}), 1);
  EXPECT_TRUE(Said(Level_Warning, " path too long"));
  EXPECT_EQ(std::string(Kest_Scratch_Dir), scratch);

  // A name of exactly the room is composed and reaches the opening, whose
  // own folder limit refuses it.
  sink_.clear();
  // The folder has 761 characters with both slashes, and the ten letters typed below bring the
  // name to 771. That passes the check of the whole name, so the message expected is the one about
  // the 259 characters of a folder.
  Set_Text("$DEFAULT_FILE_PATH", "/" + std::string(759, 'q') + "/");
  EXPECT_EQ(Parse({"image", "abcdefghij"}), 1);
  EXPECT_TRUE(Said(Level_Warning, " path too long (max=259 char)"));
  EXPECT_EQ(Parse({"image", Q("/t/" + std::string(256, 'n') + ".dcm")}), 1);
  EXPECT_TRUE(Said(Level_Warning, " name too long (max=256 char)"));
  EXPECT_EQ(Parse({"image", Q("/t/x." + std::string(255, 'e'))}), 1);
  EXPECT_TRUE(Said(Level_Warning, " extension too long (max=256 char)"));
  EXPECT_EQ(File_Nb(), 0u);
}

TEST_F(Read_Image, OffsetSetsOneImageOfAnOpenFile) {
  const Read_Image_fs::path multi = data_.path() / "multi.dcm";
  read_test::Write_Multi_Frame(multi, 3);
  ASSERT_EQ(Parse({"image", Q(multi.string())}), 4);
  Vorlan_2D_File* file = File(0);
  ASSERT_EQ(file->Record_Nb, 3);

  // Indices start at 0, so "2" is the last of the three images.
  EXPECT_EQ(Parse({"offset", Q(multi.string()), "2", "1.5"}), 1);
  EXPECT_FLOAT_EQ(file->Record_Shift[2], 1.5f);
  EXPECT_FLOAT_EQ(file->Record_Shift[0], 0.0f);
  EXPECT_EQ(Frames(), 3);  // rebuilt with the new offset

  // With three images "3" is one past the end. "nan" would pass as a floating-point number, so it
  // has to be refused on its own account.
  const struct {
    const char* index;
    const char* value;
  } bad[] = {{"3", "1"}, {"-1", "1"}, {"x", "1"}, {"1", "abc"}, {"1", "nan"}};
  for (const auto& b : bad) {
    sink_.clear();
    // A bad index or value is handled with a message and gives 1, unlike a wrong number of
    // arguments, which gives 0 at the end of this test.
    EXPECT_EQ(Parse({"offset", Q(multi.string()), b.index, b.value}), 1) << b.index << " " << b.value;
    EXPECT_FALSE(sink_.messages().empty()) << b.index << " " << b.value;
  }
  // The last two bad lines aimed at image 1, whose offset must still be 0.
  EXPECT_FLOAT_EQ(file->Record_Shift[1], 0.0f);

  sink_.clear();
  // This file was never opened, and the message is about the list of open files, not about the
  // disk.
  EXPECT_EQ(Parse({"offset", Q(data_.dir() + "closed.dcm"), "0", "1"}), 1);
  EXPECT_TRUE(Said(Level_Warning, "File is not open:"));
  EXPECT_EQ(Parse({"offset", Q(multi.string()), "0"}), 0);  // argument count
}

TEST_F(Read_Image, SmallSubCommandsAndHelp) {
  EXPECT_EQ(Parse({"startup", "\"/s/start.scp\""}), 1);
  EXPECT_EQ(Text("$STARTUP_SCRIPT"), "/s/start.scp");
  // Empty quotes clear the variable; Text() gives "" whether it then holds null or an empty
  // string.
  EXPECT_EQ(Parse({"startup", "\"\""}), 1);
  EXPECT_EQ(Text("$STARTUP_SCRIPT"), "");
  EXPECT_EQ(Parse({"patient", "\"P 2\""}), 1);
  EXPECT_EQ(Text("$READ_PATIENT"), "P 2");
  EXPECT_EQ(Parse({"scratch", Q(data_.path().string())}), 1);
  EXPECT_EQ(std::string(Kest_Scratch_Dir), data_.dir());
  // An unknown sub-command and a missing argument both give 0, which sets them apart from lines
  // that were handled but failed.
  EXPECT_EQ(Parse({"nothing", "x"}), 0);
  EXPECT_EQ(Parse({"patient"}), 0);
  sink_.clear();
  EXPECT_EQ(Parse(std::vector<std::string>(16, "image")), 1);  // handled: the usage was shown
  EXPECT_TRUE(Said(Level_Thread, "bad number of arguments"));
  // Parts cut short at the end of the line are passed over.
  EXPECT_EQ(Parse({"image", Q(data_.dir() + "none.dcm"), "t"}), 1);
  EXPECT_EQ(Parse({"image", Q(data_.dir() + "none.dcm"), "i", "="}), 1);

  sink_.clear();
  // Help gives 0 even though it prints its text, so the result alone does not tell it from an
  // unknown word.
  EXPECT_EQ(Parse({"help"}), 0);
  EXPECT_TRUE(Said(Level_Thread, "\xF1\x03" "------ Read commands -------------"));
  EXPECT_TRUE(Said(Level_Thread, "\x01" "Read: offset" "\xF2\x02" " file_name index value"));

  // The script's single line is itself a "read:" command, so the changed patient proves the file
  // was run.
  const std::string script = data_.write("s.scp", "read: patient \"from script\"\n");
  EXPECT_EQ(Parse({"script", Q(script)}), 2);
  EXPECT_EQ(Text("$READ_PATIENT"), "from script");
  // Running a script also makes its folder the default one, as opening an image does.
  EXPECT_EQ(Text("$DEFAULT_FILE_PATH"), data_.dir());
}

}  // namespace
