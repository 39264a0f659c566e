// The preview (frames of the selected files), information (header data of
// the file on show) and content (text of the selected scripts) windows.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "imgconv/core/image_record.h"
#include "panels/browser/browse_info.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_view.h"
#include "panels/browser/browse_win.h"
#include "panels/browser/browse_win_internal.h"
#include "panels/browser/browse_work.h"
#include "panels/browser/browse_work_file.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/popup.h"
#include "widgets/sliders.h"
#include "widgets/tools.h"

namespace {

// Shows what is selected in three windows: a rendered frame with a frame slider, header data as
// text, and scripts in colour. Each Update takes the new files and redraws at once; sliders, wheel
// and keys then move within them. A frame step that enters another file also updates the
// information window if it exists. The windows keep plain pointers to the store's files, so these
// must stay valid until an update or the window's end replaces them. Areas are y up, and a
// vertical slider at its range end shows the top of the text.
constexpr uint32_t Blue = BROWSE_BLUE;
constexpr uint32_t Dark_Red = BROWSE_DARK_RED;
constexpr uint32_t Dark_Green = BROWSE_DARK_GREEN;
constexpr uint32_t Yellow = BROWSE_YELLOW;
constexpr uint32_t Text_Area = BROWSE_TEXT_AREA;

// Lets a unique_ptr own the record that Browse_Header_Image returns, so each reset frees the
// previous one.
struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};

// The text area of a window, y up, and a helper to clear it.
struct Up_Rect {
  int x = 0, y = 0, width = 1, height = 1;
  void Clear(uint32_t colour) const { (void)Z_Fill_Color(x, y - 1, x + width, y + height - 1, colour); }
};

// Keys that step a slider: +1, -1 or 0; traced.
int Step_Of(Key_Code code) {
  int ch = 0;
  const Browse_Key k = Browse_Key_Action(code, &ch);
  // The thumbnail size keys work from these windows too. They are carried out here and reported as
  // no step, so callers do not move their sliders.
  if (k == Browse_Key::Bigger || k == Browse_Key::Smaller) {
    Browse_Icon_Key(k == Browse_Key::Bigger);
    return 0;
  }
  if (k == Browse_Key::Next || k == Browse_Key::Right) {
    Error_Fct(hwnd, Level_Trace, BROWSE_TRACE_KEY_NEXT);
    return 1;
  }
  if (k == Browse_Key::Previous || k == Browse_Key::Left) {
    Error_Fct(hwnd, Level_Trace, BROWSE_TRACE_KEY_PREVIOUS);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Preview.

class Image_Window : public Browse_Child {
 public:
  Image_Window() : Browse_Child(BROWSE_CLASS_IMAGE, "Browse_Lib_Image_Create") { Missing_Name("Browse_Lib_Ima_Create"); }

  // The slider lies at the bottom with the picture above it, and its room is kept even when a
  // single frame needs no slider. pixels_ must match area_ exactly, so a new size needs a new
  // Render before the next Blit.
  void Layout() override {
    if (!laid_out_) colours_ = Browse_Label_Colours_Make();
    Browse_Pane_Frame(&frame_, window_, width_, height_, Tools_Color_Grey);
    slider_.X = static_cast<short>(frame_.X + SPACE);
    slider_.Y = static_cast<short>(frame_.Y + SPACE);
    slider_.W = static_cast<short>(std::max(1, frame_.W - 2 * SPACE));
    slider_.H = CURSEUR;
    slider_.Init(window_);
    area_.x = frame_.X + SPACE;
    area_.y = slider_.Y + CURSEUR + SPACE;
    area_.width = std::max(1, frame_.W - 2 * SPACE);
    area_.height = std::max(1, frame_.Y + frame_.H - SPACE - area_.y);
    Set_Slider();
    Render();
  }
  void Paint() override {
    frame_.Draw();
    if (total_ >= 2) slider_.Draw();
    Blit();
  }
  void Press(int event, int, int, unsigned) override {
    if (total_ >= 2 && slider_.Select(event)) Choose(slider_.Read());
  }
  // Select gets plain moves as well, but the frame changes only during a drag.
  void Move(int event, int, int) override {
    if (total_ < 2) return;
    if (slider_.Select(event) && (event & Mouse_Drag)) Choose(slider_.Read());
  }
  // Positive wheel steps go to earlier frames, hence the minus.
  void Scroll(int steps, int, int) override { Step(-steps); }
  void Key(Key_Code code) override { Step(Step_Of(code)); }
  void Release_Widgets() override { slider_.Deselect(); }
  void Destroyed() override {
    scratch_.reset();
    files_.clear();
    file_ = header_ = -1;
    total_ = 0;
    pixels_.clear();
  }

  // The loaded image belongs to the old list, so it is freed before the list is replaced. total_
  // has to be known before Set_Slider, and Read has to come before Render. With no files the
  // indexes stay at -1 and Render gets no image.
  void Update(std::vector<Browse_File*> files) {
    scratch_.reset();
    files_ = std::move(files);
    file_ = header_ = -1;
    frame_index_ = 0;
    // The first frame is on show: the slider starts there again, or the
    // next step would jump from where the last selection was left.
    slider_.Value = 1;
    total_ = Browse_Frames_Total(files_);
    if (!files_.empty()) {
      file_ = 0;
      header_ = 0;
      Read();
    }
    Set_Slider();
    Render();
    Paint();
  }

 private:
  // Below two frames nothing is set up, and the handlers test total_ themselves before they use
  // the slider.
  void Set_Slider() {
    if (total_ < 2) return;
    slider_.Range_Start = 1;
    slider_.Range_End = static_cast<float>(total_);
    slider_.Step = 1;
    slider_.Value = std::clamp(slider_.Value, 1.0f, static_cast<float>(total_));
    slider_.Init(window_);
  }
  // Loads the image of the header that file_ and header_ name. An index out of range leaves
  // scratch_ empty, not holding the image of the previous choice.
  void Read() {
    scratch_.reset();
    if (file_ < 0 || std::size_t(file_) >= files_.size()) return;
    const Browse_File& f = *files_[std::size_t(file_)];
    if (header_ < 0 || std::size_t(header_) >= f.headers.size()) return;
    scratch_.reset(Browse_Header_Image(hwnd, f, f.headers[std::size_t(header_)]));
  }
  // At either end the clamp gives the value already set: from 5 of 5, a step of 1 gives 5 again,
  // and Choose finds the same place and returns.
  void Step(int delta) {
    if (delta == 0 || total_ < 2) return;
    slider_.Value = std::clamp(slider_.Value + delta, 1.0f, static_cast<float>(total_));
    slider_.Adjust();
    Choose(slider_.Value);
  }
  // Does no more than the change needs: another frame of the same header is only rendered, another
  // header is read first, and another file goes to the information window too. Slider values that
  // lead to the frame already on show stop at the comparison, so a slow drag does not render again
  // and again.
  void Choose(float value) {
    slider_.Value = value;
    slider_.Adjust();
    const Browse_Frame_Place p = Browse_Frame_Find(files_, Browse_Frame_Of_Value(value));
    if (p.file < 0) return;
    if (p.file == file_ && p.header == header_ && p.frame == frame_index_) return;
    const bool other_file = p.file != file_, other_header = other_file || p.header != header_;
    file_ = p.file;
    header_ = p.header;
    frame_index_ = p.frame;
    if (other_header) Read();
    // The window is tested here because Browse_Info_Update reports a missing one, and stepping
    // through frames without it is normal.
    if (other_file && Browse_Info_Child().window_ != nullptr) Browse_Info_Update(files_[std::size_t(file_)]);
    Render();
    Blit();
  }
  void Render() {
    if (window_ == nullptr) return;
    try {
      Browse_Frame_Render(scratch_.get(), frame_index_, area_.width, area_.height, colours_, &pixels_);
    } catch (const std::bad_alloc&) {
      // With pixels_ empty, Blit finds the wrong size and draws nothing, since area_ is at least 1
      // by 1.
      pixels_.clear();
      Error_Fct(hwnd, Level_Error, BROWSE_MEMORY_NEW, __LINE__, "browse_win_ima");
    }
  }
  void Blit() {
    if (pixels_.size() != std::size_t(area_.width) * area_.height) return;
    Z_Bracket bracket(window_);
    if (!bracket.ok()) return;
    (void)Z_Blit(pixels_.data(), area_.width, area_.height, area_.x, area_.y + area_.height - 1, area_.width,
                 area_.height, 0, 0, 0, area_.height);
  }

  Boxs frame_;
  Sliders slider_;
  Up_Rect area_;
  Browse_Label_Colours colours_{};
  std::vector<Browse_File*> files_;
  int file_ = -1, header_ = -1, frame_index_ = 0, total_ = 0;
  std::unique_ptr<Kest_Image, Record_Free> scratch_;
  std::vector<uint32_t> pixels_;
};

// ---------------------------------------------------------------------------
// Information.

class Info_Window : public Browse_Child {
 public:
  Info_Window() : Browse_Child(BROWSE_CLASS_INFO, "Browse_Lib_Info_Create") {}

  void Layout() override {
    Browse_Pane_Frame(&frame_, window_, width_, height_, Text_Area);
    const int b = BORDER;
    slider_.Flags |= Tools_Vertical;
    slider_.W = CURSEUR;
    slider_.H = static_cast<short>(std::max(1, frame_.H - 2 * b));
    slider_.X = static_cast<short>(frame_.X + frame_.W - b - CURSEUR);
    slider_.Y = static_cast<short>(frame_.Y + b);
    area_ = {frame_.X + b, frame_.Y + b, std::max(1, frame_.W - 2 * b - CURSEUR), std::max(1, frame_.H - 2 * b)};
    // A height to set the slider up with until Draw_Text has measured the text. Destroyed puts it
    // back to 0, so a new window starts from it again.
    if (text_height_ == 0) text_height_ = 1512;
    Set_Slider();
  }
  void Paint() override {
    frame_.Draw();
    Draw_Text();
  }
  void Press(int event, int, int, unsigned) override {
    if (shown_ && slider_.Select(event)) Scroll_To(slider_.Read());
  }
  void Move(int event, int, int) override {
    if (shown_ && slider_.Select(event) && (event & Mouse_Drag)) Scroll_To(slider_.Read());
  }
  void Scroll(int steps, int, int) override {
    // The slider's value grows towards the top of the text, so a positive step is added here,
    // while the tree window subtracts it from its scroll_.
    if (shown_) Scroll_To(slider_.Value + float(steps * line_height_));
  }
  // There are no frames to step through here, but Step_Of still has to run for the thumbnail size
  // keys.
  void Key(Key_Code code) override { (void)Step_Of(code); }
  void Release_Widgets() override { slider_.Deselect(); }
  void Destroyed() override {
    Z_Delete_Font(window_, regular_);
    Z_Delete_Font(window_, bold_);
    regular_ = bold_ = nullptr;
    file_ = nullptr;
    text_height_ = 0;
  }

  void Update(Browse_File* file) {
    file_ = file;
    slider_.Value = slider_.Range_End;
    Paint();
  }
  [[nodiscard]] const Browse_File* File() const { return file_; }

 private:
  // A text 1000 high in an area of 400 gives a range of 0 to 600. A text that fits has no slider,
  // and Draw_Text then ignores its value.
  void Set_Slider() {
    shown_ = text_height_ > area_.height;
    if (!shown_) return;
    slider_.Range_Start = 0;
    slider_.Range_End = static_cast<float>(text_height_ - area_.height);
    slider_.Step = static_cast<float>(line_height_);
    slider_.Value = std::clamp(slider_.Value, 0.0f, slider_.Range_End);
    slider_.Init(window_);
  }
  void Scroll_To(float v) {
    slider_.Value = std::clamp(v, 0.0f, slider_.Range_End);
    slider_.Adjust();
    Draw_Text();
  }
  void Draw_Text();

  Boxs frame_;
  Sliders slider_;
  Up_Rect area_;
  bool shown_ = false;
  Canvas_Font *regular_ = nullptr, *bold_ = nullptr;
  int line_height_ = 18;
  int text_height_ = 0;
  Browse_File* file_ = nullptr;
};

// The lines are copied out under the reader lock, which is released before any drawing. Drawing
// also measures the text: height adds up what each line takes, and a new total sets the slider up
// again.
void Info_Window::Draw_Text() {
  if (window_ == nullptr) return;
  const Browse_Library* lib = Browse_Lib();
  std::vector<Browse_Info_Line> lines;
  if (lib != nullptr && file_ != nullptr) {
    const Browse_Read_Guard reader(lib->store);
    lines = Browse_Info_Lines(file_, lib->flags, lib->tables);
  }
  int height = 0;
  {
    Z_Bracket bracket(window_);
    if (!bracket.ok()) return;
    if (regular_ == nullptr) regular_ = Z_Create_Font(window_, "Arial", nullptr, nullptr, 10);
    if (bold_ == nullptr) bold_ = Z_Create_Font(window_, "Arial", "bold", nullptr, 10);
    line_height_ = Z_Text_Height(regular_) + 4;
    (void)Z_Clip_Set(area_.x, area_.y, area_.width, area_.height);
    area_.Clear(Text_Area);
    // The slider's top is its range end: scrolled by the distance below it.
    const int scrolled = shown_ ? static_cast<int>(slider_.Range_End - slider_.Value) : 0;
    // With a range end of 600 and a value of 550, the first line starts 50 pixels above the area
    // and the clip cuts it off.
    int top = area_.y + area_.height + scrolled;  // y up of the next line's top
    const int x = area_.x + SPACE;
    // Returns the x just behind the drawn text, which lets the banner set pieces of different
    // colours side by side. top is captured by reference, so each call uses the current line.
    auto text = [&](Canvas_Font* font, uint32_t colour, int at, const std::string& s) {
      Current_Color = colour;
      (void)Z_Text_Tabbed(font, at, top - line_height_ + 2, s.c_str());
      return at + Z_Text_Width(font, s.c_str());
    };
    for (const Browse_Info_Line& l : lines) {
      switch (l.kind) {
        case Browse_Info_Kind::Banner: {
          int at = text(bold_, Yellow, x, BROWSE_INFO_STARS);
          at = text(bold_, Tools_Color_Black, at, BROWSE_INFO_CONTAINS);
          at = text(bold_, Blue, at, l.value);
          at = text(bold_, Tools_Color_Black, at, BROWSE_INFO_FRAMES);
          (void)text(bold_, Yellow, at, BROWSE_INFO_STARS_END);
          break;
        }
        case Browse_Info_Kind::Heading:
          // The gap above a heading is added to height as well; otherwise the slider's range would
          // end short of the last lines.
          top -= 4;
          height += 4;
          (void)text(bold_, Dark_Red, x, l.label);
          break;
        case Browse_Info_Kind::Skip:
          (void)text(bold_, Dark_Red, x, l.label);
          break;
        case Browse_Info_Kind::Field:
          (void)text(regular_, Blue, x, l.label);
          (void)text(regular_, Tools_Color_Black, x + (l.file_block ? 60 : 120), l.value);
          break;
      }
      top -= line_height_;
      height += line_height_;
    }
    (void)Z_Clip_Reset();
  }
  // Without lines, as when no file is set, the last measured height stays in force.
  if (height != text_height_ && !lines.empty()) {
    text_height_ = height;
    Set_Slider();
  }
  if (shown_) slider_.Draw();
}

// ---------------------------------------------------------------------------
// Script content.

class Content_Window : public Browse_Child {
 public:
  Content_Window() : Browse_Child(BROWSE_CLASS_CONTENT, "Browse_Lib_Content_Create") {}

  // The files slider runs along the bottom, and the lines slider stands at the right on top of it.
  // The second is placed from the first and area_ from the second, so the order matters.
  void Layout() override {
    Browse_Pane_Frame(&frame_, window_, width_, height_, Text_Area);
    const int b = BORDER;
    files_slider_.X = static_cast<short>(frame_.X + b);
    files_slider_.Y = static_cast<short>(frame_.Y + b);
    files_slider_.W = static_cast<short>(std::max(1, frame_.W - 2 * b));
    files_slider_.H = CURSEUR;
    lines_slider_.Flags |= Tools_Vertical;
    lines_slider_.W = CURSEUR;
    lines_slider_.X = static_cast<short>(frame_.X + frame_.W - b - CURSEUR);
    lines_slider_.Y = static_cast<short>(files_slider_.Y + CURSEUR);
    lines_slider_.H = static_cast<short>(std::max(1, frame_.Y + frame_.H - b - lines_slider_.Y));
    area_.x = frame_.X + b + SPACE;
    area_.y = lines_slider_.Y + SPACE;
    area_.width = std::max(1, lines_slider_.X - SPACE - area_.x);
    area_.height = std::max(1, lines_slider_.Y + lines_slider_.H - SPACE - area_.y);
    Set_Sliders();
  }
  void Paint() override {
    frame_.Draw();
    Draw_Text();
    if (files_.size() >= 2) files_slider_.Draw();
  }
  void Press(int event, int, int, unsigned) override {
    if (files_.size() >= 2 && files_slider_.Select(event)) Choose(files_slider_.Read());
    else if (lines_shown_ && lines_slider_.Select(event)) Scroll_To(lines_slider_.Read());
  }
  void Move(int event, int, int) override {
    if (!(event & Mouse_Drag)) {
      (void)files_slider_.Select(event);
      return;
    }
    if (files_.size() >= 2 && files_slider_.Select(event)) Choose(files_slider_.Read());
    else if (lines_shown_ && lines_slider_.Select(event)) Scroll_To(lines_slider_.Read());
  }
  // The wheel changes the file when the mouse is over the strip of the files slider, and scrolls
  // the text elsewhere. In a window 400 tall with the slider's top at y 20, rows from y 380 down
  // belong to the strip. With fewer than two files the strip scrolls the text too.
  void Scroll(int steps, int x, int y) override {
    const int up = height_ - y;
    if (files_.size() >= 2 && y >= 0 && up <= files_slider_.Y + files_slider_.H && x >= files_slider_.X) {
      Choose(std::clamp(files_slider_.Value - steps, 1.0f, float(files_.size())));
    } else if (lines_shown_) {
      Scroll_To(lines_slider_.Value + float(steps * line_height_));
    }
  }
  void Key(Key_Code code) override {
    const int step = Step_Of(code);
    if (step != 0 && files_.size() >= 2) Choose(std::clamp(files_slider_.Value + step, 1.0f, float(files_.size())));
  }
  void Release_Widgets() override {
    files_slider_.Deselect();
    lines_slider_.Deselect();
  }
  void Destroyed() override {
    Z_Delete_Font(window_, regular_);
    Z_Delete_Font(window_, bold_);
    regular_ = bold_ = nullptr;
    files_.clear();
    lines_.clear();
    popups_.clear();
  }
  void Deferred() override {
    // Each entry is taken off the queue before it is shown, because the pop-up's modal loop runs
    // other handlers, which may add entries, empty the queue or come back here.
    while (!popups_.empty()) {
      const Popup p = std::move(popups_.front());
      popups_.pop_front();
      (void)PopUp_Message(p.title, p.caption, p.text.c_str(), 400, 175);
    }
  }

  // index_ goes to -1 so that no index into the old list remains, and the slider to 1 to match the
  // first script, which Show(0) reads.
  void Update(std::vector<Browse_File*> files) {
    files_ = std::move(files);
    files_slider_.Value = 1;
    index_ = -1;
    lines_.clear();
    if (!files_.empty()) Show(0);
    Set_Sliders();
    Paint();
  }

 private:
  // The text counts one line more than it has: 50 lines of 12 pixels make 612, and in an area of
  // 400 the range is 0 to 212. The value is put at the range end each time, so a new script or a
  // new window size starts at the top.
  void Set_Sliders() {
    if (files_.size() >= 2) {
      files_slider_.Range_Start = 1;
      files_slider_.Range_End = static_cast<float>(files_.size());
      files_slider_.Step = 1;
      files_slider_.Init(window_);
    }
    const int text_height = line_height_ * (static_cast<int>(lines_.size()) + 1);
    lines_shown_ = !lines_.empty() && text_height > area_.height;
    if (lines_shown_) {
      lines_slider_.Range_Start = 0;
      lines_slider_.Range_End = static_cast<float>(text_height - area_.height);
      lines_slider_.Step = static_cast<float>(line_height_);
      lines_slider_.Value = lines_slider_.Range_End;
      lines_slider_.Init(window_);
    }
  }
  void Choose(float v) {
    // Rounds the slider's value to a script, counted from 0: 1.0 and 1.4 give 0, while 1.5 and 2.0
    // give 1. The upper limit holds the index inside files_.
    const int i = std::min(static_cast<int>(v - 0.5f), static_cast<int>(files_.size()) - 1);
    files_slider_.Value = v;
    files_slider_.Adjust();
    // The script already on show is not read again, which also keeps its scroll position.
    if (i < 0 || i == index_) return;
    Show(i);
    Set_Sliders();
    Draw_Text();
  }
  void Scroll_To(float v) {
    lines_slider_.Value = std::clamp(v, 0.0f, lines_slider_.Range_End);
    lines_slider_.Adjust();
    Draw_Text();
  }
  // Reads the script on show; its pop-ups are put off (Deferred).
  void Show(int index);
  // The text is copied because the caller's buffer is gone by the time the pop-up opens; title and
  // caption are kept as pointers and must stay valid until then. One message is posted per entry,
  // but the first Deferred empties the queue and later ones find nothing to do.
  void Pop_Up(const char* title, const char* caption, const char* text) {
    popups_.push_back({title, caption, text});
    if (window_ != nullptr) (void)Win_Post_Message(window_, WM_BROWSE_DEFERRED, 0, 0);
  }
  struct Popup {
    const char* title;
    const char* caption;
    std::string text;
  };
  std::deque<Popup> popups_;
  void Draw_Text();

  Boxs frame_;
  Sliders files_slider_, lines_slider_;
  Up_Rect area_;
  bool lines_shown_ = false;
  Canvas_Font *regular_ = nullptr, *bold_ = nullptr;
  int line_height_ = 12;
  std::vector<Browse_File*> files_;
  int index_ = -1;
  std::vector<std::string> lines_;
};

// Reads the script into lines_, which is cleared first so that a file that cannot be opened shows
// an empty pane and not the previous script.
void Content_Window::Show(int index) {
  index_ = index;
  lines_.clear();
  Browse_File* f = files_[std::size_t(index)];
  const std::string path = f->path + f->name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    // Copied at once, since the trace calls below may change errno or the buffer strerror returns.
    const std::string why = std::strerror(errno);
    Error_Fct(hwnd, Level_Trace, BROWSE_TRACE_FILE_LINE, "browse_win_content", __LINE__);
    Error_Fct(hwnd, Level_Trace, BROWSE_CONTENT_OPEN_TRACE, path.c_str());
    Error_Fct(hwnd, Level_Trace, "%s", why.c_str());
    // exchange gives the old value, so only the first failure opens a pop-up, while the traces
    // above are written each time. The flag also serves the count below: a file reported for one
    // reason brings no pop-up for the other.
    if (f->reported.exchange(1) == 0) {
      char text[8192];
      std::snprintf(text, sizeof text, BROWSE_CONTENT_OPEN_TEXT, path.c_str(), why.c_str());
      Pop_Up(BROWSE_CONTENT_OPEN_TITLE, BROWSE_CONTENT_OPEN_CAPTION, text);
    }
    return;
  }
  // The count covers the first 65536 bytes at most, while the text itself is read to the end of
  // the file.
  std::vector<char> head(65536);
  const std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
  const Browse_Script_Count count = Browse_Script_Counts(head.data(), got);
  if (count.bad > 0 && f->reported.exchange(1) == 0) {
    char text[8192];
    std::snprintf(text, sizeof text, BROWSE_CONTENT_BAD_TEXT, path.c_str(), count.bad);
    Pop_Up(BROWSE_CONTENT_BAD_TITLE, BROWSE_CONTENT_BAD_CAPTION, text);
  }
  // Back to the start, or the lines would begin where the count stopped reading.
  std::rewind(file.get());
  // A line of more than 1023 characters is split over several entries. The newline stays at the
  // end of an entry where there is one.
  char line[1024];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) lines_.emplace_back(line);
}

// Scrolls by moving the first line's top above the area, and draws only the lines that reach into
// it.
void Content_Window::Draw_Text() {
  if (window_ == nullptr) return;
  Z_Bracket bracket(window_);
  if (!bracket.ok()) return;
  if (regular_ == nullptr) regular_ = Z_Create_Font(window_, "Courier", nullptr, nullptr, 8);
  if (bold_ == nullptr) bold_ = Z_Create_Font(window_, "Courier", "bold", nullptr, 8);
  line_height_ = std::max(1, Z_Text_Height(regular_));
  (void)Z_Clip_Set(area_.x, area_.y, area_.width, area_.height);
  area_.Clear(Text_Area);
  const int scrolled = lines_shown_ ? static_cast<int>(lines_slider_.Range_End - lines_slider_.Value) : 0;
  int top = area_.y + area_.height + scrolled;
  for (const std::string& line : lines_) {
    const int bottom = top - line_height_;
    top = bottom;
    // With the area from y 20 to 420, lines of 12 and a scroll of 24, the first line has its
    // bottom at 432 and is skipped; the second, at 420, is left to the clip. Lines only go down
    // from here, so the first one below the area ends the loop.
    if (bottom > area_.y + area_.height) continue;
    if (bottom + line_height_ < area_.y) break;
    int x = area_.x;
    // The pieces follow one another on the line, so x must advance by the width in the font the
    // piece was drawn with; bold and regular may differ.
    for (const Browse_Script_Piece& p : Browse_Script_Pieces(line)) {
      Canvas_Font* font = regular_;
      switch (p.style) {
        case Browse_Script_Style::Command: Current_Color = Tools_Color_Black, font = bold_; break;
        case Browse_Script_Style::Argument: Current_Color = Blue; break;
        case Browse_Script_Style::Comment: Current_Color = Dark_Green; break;
        case Browse_Script_Style::Bad: Current_Color = Dark_Red, font = bold_; break;
      }
      (void)Z_Text_Tabbed(font, x, bottom, p.text.c_str());
      x += Z_Text_Width(font, p.text.c_str());
    }
  }
  (void)Z_Clip_Reset();
  if (lines_shown_) lines_slider_.Draw();
}

Image_Window Image;
Info_Window Info;
Content_Window Content;

}  // namespace

Browse_Child& Browse_Image_Child() { return Image; }
Browse_Child& Browse_Info_Child() { return Info; }
Browse_Child& Browse_Content_Child() { return Content; }

// The window is checked first, so without it the list is dropped and the old state stays.
void Browse_Image_Update(std::vector<Browse_File*> files) {
  if (!Image.Exists("Browse_Image_Update")) return;
  Image.Update(std::move(files));
  (void)Win_Flush_Surface(Image.window_);
}

void Browse_Info_Update(Browse_File* file) {
  if (!Info.Exists("Browse_Info_Update")) return;
  Info.Update(file);
  (void)Win_Flush_Surface(Info.window_);
}

void Browse_Content_Update(std::vector<Browse_File*> files) {
  if (!Content.Exists("Browse_Content_Update")) return;
  Content.Update(std::move(files));
  (void)Win_Flush_Surface(Content.window_);
}

// NULL until a file has been given to the window, and again once the window is destroyed.
const Browse_File* Browse_Info_File() { return Info.File(); }
