// Fct_Update and Fct_Redraw: hold/release, the global words, the wake-up
// messages and the dispatch of the second stage.
#include "core/model/broadcast.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "core/model/critical_region.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/messages.h"

namespace {

// One of the two broadcasts: its texts, message and state. Counts and
// pending masks change only inside the region; they are atomic because the
// trace line reads them before entering.
struct Channel {
  const char* name;          // "Fct_Update"
  const char* disabled;      // trace of a hold
  const char* enabled;       // trace of a release
  const char* unbalanced;    // warning at depth 10
  const char* stray;         // warning of a release without a hold
  Change_Channel channel;    // which word the sink hands on
  std::uint64_t keep;        // bits that reach any word
  Model_Variable* word;      // $FLAG_UPDATE
  std::atomic<int> hold{0};
  std::atomic<std::uint64_t> pending{0};
  std::atomic<unsigned> post_failures{0};
};

Model_Variable flag_update(var_names::FLAG_UPDATE);
Model_Variable flag_redraw(var_names::FLAG_REDRAW);
Model_Variable window_cur(var_names::WINDOW_CUR);

Channel update_channel{
    "Fct_Update",
    "*********** Update disabled ** (delay:%d, flag:%016llx)",
    "*********** Update enabled *** (delay:%d, flag:%016llx)",
    STYLE_WARNING " Unbalanced UPDATE_DELAY messages",
    STYLE_WARNING " Fct_Update: release without a hold (UPDATE_DELAY) ignored",
    Change_Channel::Update,
    UPDATE_KEEP,
    &flag_update,
};

Channel redraw_channel{
    "Fct_Redraw",
    "*********** Redraw disabled ** (delay:%d, flag:%016llx)",
    "*********** Redraw enabled *** (delay:%d, flag:%016llx)",
    STYLE_WARNING " Unbalanced REDRAW_DELAY messages",
    STYLE_WARNING " Fct_Redraw: release without a hold (REDRAW_DELAY) ignored",
    Change_Channel::Redraw,
    REDRAW_KEEP,
    &flag_redraw,
};

// The installed stage and sink, read by every broadcast (several a read
// line) without a lock: each install is a new copy, published whole, and
// every copy is kept, since a broadcast may still be reading the one before.
// Installs are few (start-up, shutdown, tests).
// The copies are never destroyed: a thread still running at exit may read
// the last one. Before any install both read as empty.
std::mutex stage_mutex;  // serialises the installs
constexpr Broadcast_Stage kNoStage{};
constexpr Change_Sink kNoSink{};
std::atomic<const Broadcast_Stage*> stage{&kNoStage};
std::atomic<const Change_Sink*> sink{&kNoSink};

template <class T>
const T* Kept_Copy(const T& installed) {
  static auto* kept = new std::deque<T>;
  kept->push_back(installed);
  return &kept->back();
}

Change_Sink Sink() { return *sink.load(std::memory_order_acquire); }

Broadcast_Stage Stage() { return *stage.load(std::memory_order_acquire); }

constexpr int kTraceLevel = 18;
constexpr int kUnbalanced = 10;

// Hold and release sit on the same bits of both words.
static_assert(UPDATE_DELAY.bits == REDRAW_DELAY.bits && UPDATE_RELEASE.bits == REDRAW_RELEASE.bits);
constexpr std::uint64_t kHold = UPDATE_DELAY;
constexpr std::uint64_t kRelease = UPDATE_RELEASE;

unsigned Low32(const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu); }

void Trace(const Channel& ch, std::uint64_t mask, const void* window, const void* object, const Region_2D* region) {
  if (Flag_Trace < 8) return;
  const unsigned long long pending = ch.pending.load(std::memory_order_relaxed);
  const int hold = ch.hold.load(std::memory_order_relaxed);
  char tail[96];
  if ((mask & (kHold | kRelease)) != 0) {
    const bool hold_bit = (mask & kHold) != 0;
    std::snprintf(tail, sizeof tail, hold_bit ? ch.disabled : ch.enabled, hold_bit ? hold + 1 : hold - 1, pending);
    Error_Fct(hwnd, kTraceLevel, "%s: %s", ch.name, tail);
  } else if (&ch == &redraw_channel && (mask & REDRAW_IMMEDIATE) != 0) {
    Error_Fct(hwnd, kTraceLevel, model_texts::Redraw_Immediate, ch.name);
  } else {
    const int x0 = region != nullptr ? int(region->x_min) : 0, x1 = region != nullptr ? int(region->x_max) : 0;
    const int y0 = region != nullptr ? int(region->y_min) : 0, y1 = region != nullptr ? int(region->y_max) : 0;
    Error_Fct(hwnd, kTraceLevel, model_texts::Wind_Class_Region, ch.name,
              unsigned(mask >> 48) & 0xFFFFu, unsigned(mask >> 32) & 0xFFFFu, unsigned(mask >> 16) & 0xFFFFu,
              unsigned(mask) & 0xFFFFu, Low32(window), Low32(object), x0, x1, y0, y1);
  }
}

// The control step: holds, releases and the flush of a completed release.
// Answers the mask with only the bits that may reach a word.
std::uint64_t Control(Channel& ch, std::uint64_t mask, void*& window, void*& object, Region_2D*& region) {
  const int before = ch.hold.load(std::memory_order_relaxed);
  int count = before;
  if ((mask & kHold) != 0) ++count;
  if ((mask & kRelease) != 0) {
    if (count == 0) {
      // More releases than holds would silence every later broadcast until
      // a hold: the stray release is refused instead.
      Error_Fct(hwnd, Level_Warning, "%s", ch.stray);
    } else if (--count == 0) {
      const std::uint64_t pending = ch.pending.exchange(0, std::memory_order_relaxed);
      if (pending != 0) {
        mask |= pending;
        window = Broadcast_Target::None().Arg();
        object = Broadcast_Target::None().Arg();
        region = nullptr;
      }
    }
  }
  if (count != before && count == kUnbalanced) Error_Fct(hwnd, Level_Warning, "%s", ch.unbalanced);
  ch.hold.store(count, std::memory_order_relaxed);
  return mask & ch.keep;
}

void Post(Channel& ch, std::uint64_t mask) {
  // Without a sink nobody would read the word: it counts as a failed post.
  const Change_Sink installed = Sink();
  if (installed.post != nullptr && installed.post(ch.channel, mask) == 1) return;
  const unsigned failures = ch.post_failures.fetch_add(1, std::memory_order_relaxed);
  if ((failures & 0xFFu) == 0) {
    Error_Fct(hwnd, Level_Trace, model_texts::Unable_To_Post_Message, ch.name, int(failures));
  }
}

void Deliver(Channel& ch, std::uint64_t mask) {
  if (ch.hold.load(std::memory_order_relaxed) > 0) {
    ch.pending.fetch_or(mask, std::memory_order_relaxed);
    return;
  }
  if (mask == 0) return;
  auto* word = ch.word->As<std::uint64_t>();
  if (&ch == &redraw_channel) {
    Post(ch, mask);
    if (word != nullptr) *word |= mask;
  } else {
    if (word != nullptr) *word |= mask;
    Post(ch, mask);
  }
}

using Stage_Fct = void (*)(std::uint64_t, void*, void*, Region_2D*);

struct Each_Window {
  Stage_Fct fct;
  std::uint64_t mask;
  void* object;
  Region_2D* region;
};

void Second_Stage(const char* name, Stage_Fct fct, std::uint64_t mask, void* window, void* object,
                  Region_2D* region) {
  const Broadcast_Target target = Broadcast_Target::From_Arg(window);
  if (!target.Is_Code() || target.Is_None()) {
    fct(mask, window, object, region);
  } else if (target.Is_Current()) {
    void** current = window_cur.As<void*>();
    if (current != nullptr && *current != nullptr) fct(mask, *current, object, region);
  } else {
    const Broadcast_Stage installed = Stage();
    if (installed.for_each_window == nullptr) return;
    Each_Window ctx{fct, mask, object, region};
    installed.for_each_window(unsigned(target.Code()), name, [](void* w, void* c) {
      auto* e = static_cast<Each_Window*>(c);
      e->fct(e->mask, w, e->object, e->region);
    }, &ctx);
  }
}

// A worker must not draw: it wakes the GUI thread's pump instead. Without a
// sink there is no GUI thread to hand the pump to.
bool Pump_Here() {
  const Change_Sink installed = Sink();
  return installed.may_draw_here == nullptr || installed.may_draw_here();
}

}  // namespace

int Fct_Update(Update_Word word, void* window, void* object, Region_2D* region) {
  std::uint64_t mask = word;
  Trace(update_channel, mask, window, object, region);
  Access_Guard region_lock("Fct_Update");
  if (!region_lock) return 0;
  mask = Control(update_channel, mask, window, object, region);
  Deliver(update_channel, mask);
  Second_Stage("Fct_Update", Fct_Update_B, mask, window, object, region);
  return 1;
}

int Fct_Redraw(Redraw_Word word, void* window, void* object, Region_2D* region) {
  std::uint64_t mask = word;
  Trace(redraw_channel, mask, window, object, region);
  const bool immediate = (mask & REDRAW_IMMEDIATE) != 0;
  {
    Access_Guard region_lock("Fct_Redraw");
    if (!region_lock) return 0;
    mask = Control(redraw_channel, mask, window, object, region);
    Deliver(redraw_channel, mask);
    Second_Stage("Fct_Redraw", Fct_Redraw_B, mask, window, object, region);
  }
  if (!immediate) return 1;
  auto* pump_slot = static_cast<Redraw_Pump_Fct*>(Model_Variable_Address(var_names::FCT_REDRAW));
  const Redraw_Pump_Fct pump = pump_slot != nullptr ? *pump_slot : nullptr;
  if (pump == nullptr) return 1;
  if (Pump_Here()) {
    pump(static_cast<std::uint64_t*>(Model_Variable_Address(var_names::FLAG_UPDATE)),
         static_cast<std::uint64_t*>(Model_Variable_Address(var_names::FLAG_REDRAW)));
  } else {
    Post(redraw_channel, 0);
  }
  return 1;
}

void Fct_Update_B(std::uint64_t mask, void* window, void* object, Region_2D* region) {
  const Broadcast_Stage installed = Stage();
  if (installed.update_b != nullptr) installed.update_b(mask, window, object, region);
}

void Fct_Redraw_B(std::uint64_t mask, void* window, void* object, Region_2D* region) {
  const Broadcast_Stage installed = Stage();
  if (installed.redraw_b != nullptr) installed.redraw_b(mask, window, object, region);
}

void Broadcast_Stage_Set(const Broadcast_Stage& installed) {
  std::lock_guard<std::mutex> lock(stage_mutex);
  stage.store(Kept_Copy(installed), std::memory_order_release);
}

void Change_Sink_Install(const Change_Sink& installed) {
  std::lock_guard<std::mutex> lock(stage_mutex);
  sink.store(Kept_Copy(installed), std::memory_order_release);
}

Broadcast_State Broadcast_State_Get() {
  Broadcast_State s;
  s.update_hold = update_channel.hold.load();
  s.redraw_hold = redraw_channel.hold.load();
  s.update_pending = update_channel.pending.load();
  s.redraw_pending = redraw_channel.pending.load();
  s.update_post_failures = update_channel.post_failures.load();
  s.redraw_post_failures = redraw_channel.post_failures.load();
  return s;
}

void Broadcast_Reset() {
  for (Channel* ch : {&update_channel, &redraw_channel}) {
    ch->hold.store(0);
    ch->pending.store(0);
    ch->post_failures.store(0);
  }
}
