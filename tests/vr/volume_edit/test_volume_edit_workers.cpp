// The volume mode's edit and refresh workers: which bits wake which
// worker, an open menu page holds the edits back, a stroke saves one undo
// command named by its mode, even when its end comes in a pass whose only
// brush request was a preview left out, the refresh's dispatch word, and
// a stop during a dispatch, editing switched on brushing the places its
// frames queued, a stroke whose hand moved far between two places
// brushing the places between, and strokes played frame by frame through
// the controller handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit/priority.h"
#include "tests/vr/stroke_frames.h"
#include "tests/vr/volume_edit/volume_workers_world.h"
#include "vr/modes/volume/volume_vr_thread.h"

namespace {

using voledit::Patient;
using voledit::Workers_World;

constexpr std::uint32_t Workers_Run = mode_frame::Run_Bit;

TEST(Volume_Edit_Workers, ARefreshRequestWakesOnlyTheRefreshWorker) {
  Workers_World world;
  // Surface buffers still to refresh: an edit worker that woke would wait on
  // them, and never report itself idle; the refresh worker does not.
  world.edit.step.w.flag = 0x100;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Request(vr_request::Refresh)) << "the edit worker slept on";
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x200}) << "the voxel list";
  EXPECT_EQ(world.Word(), Workers_Run);
  // A light change asks for the light map.
  ASSERT_TRUE(world.Request(vr_request::View_Changed));
  EXPECT_EQ(world.Codes().back(), 0x400u);
}

TEST(Volume_Edit_Workers, AnOpenMenuPageHoldsTheEditsBack) {
  Workers_World world;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Paint));
  ASSERT_EQ(world.Car_Tag(8, 8, 8), 0x04);

  // A page opens (the workers read the word as they run): the next paint
  // waits, and so does every request of the edit worker.
  std::atomic_ref<std::uint16_t>(world.menu_flag).store(0x01);
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = voledit::On_Voxel(1.0f, 4, 4, 4);
  }
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  EXPECT_EQ(world.Car_Tag(4, 4, 4), 0x00);
  EXPECT_EQ(world.Word(), Workers_Run | vr_request::Stroke_Start | vr_request::Paint) << "the requests wait";

  // Editing off holds them back the same way.
  std::atomic_ref<std::uint16_t>(world.menu_flag).store(0);
  std::atomic_ref<std::uint8_t>(world.vr_edit).store(0x10);
  ASSERT_TRUE(world.Request(0));
  EXPECT_EQ(world.Car_Tag(4, 4, 4), 0x00);
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x80000240}) << "the first paint's refresh only";

  std::atomic_ref<std::uint8_t>(world.vr_edit).store(1);
  ASSERT_TRUE(world.Request(0));
  EXPECT_EQ(world.Car_Tag(4, 4, 4), 0x04) << "the page closed, the edit went on";
  EXPECT_EQ(world.Codes(), (std::vector<std::uint32_t>{0x80000240, 0x80000240}));
}

// A stroke's places are those its frames queued: editing switched off
// holds them, and switched on it brushes them there, with no brush drawn
// since and never where the brush was drawn last (or, in a session that
// never drew one, with the identity: a ball one room unit wide).
TEST(Volume_Edit_Workers, EditingSwitchedOnBrushesTheQueuedPlacesOnly) {
  for (const bool ever_drawn : {true, false}) {
    SCOPED_TRACE(ever_drawn ? "drawn before editing went off" : "never drawn");
    Workers_World world;
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
      ASSERT_TRUE(hold.Held());
      vr_scene::Tool_Matrix = voledit::On_Voxel(1.0f, 4, 4, 4);
    }
    // The frame of the press queued its place, then editing went off.
    vrstroke::Queue_Marks(vr_request::Stroke_Start | vr_request::Paint);
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
      ASSERT_TRUE(hold.Held());
      vr_scene::Tool_Matrix = voledit::On_Voxel(1.0f, 8, 8, 8);
      if (!ever_drawn) vr_scene::Tool_Matrix.init();
      vr_scene::Tool_Fresh = false;  // the frames with editing off drew none
    }
    world.vr_edit = 0;
    ASSERT_EQ(world.Start(), 2);
    ASSERT_TRUE(world.Request(vr_request::Stroke_Start | vr_request::Paint)) << "editing off is idleness";
    EXPECT_EQ(world.Word(), Workers_Run | vr_request::Stroke_Start | vr_request::Paint) << "the requests wait";
    const std::vector<std::uint8_t> waited = world.edit.step.Car_Tags();
    EXPECT_EQ(std::count(waited.begin(), waited.end(), 0), std::ptrdiff_t(waited.size())) << "no voxel painted";
    EXPECT_TRUE(world.Codes().empty());

    std::atomic_ref<std::uint8_t>(world.vr_edit).store(2);
    ASSERT_TRUE(world.Request(0));
    EXPECT_EQ(world.Car_Tag(4, 4, 4), 0x04) << "the stroke lands where its frame queued it";
    const std::vector<std::uint8_t> painted = world.edit.step.Car_Tags();
    const int side = world.edit.step.side;
    for (std::size_t i = 0; i < painted.size(); ++i) {
      if (painted[i] == 0) continue;
      const int x = int(i % std::size_t(side)), y = int(i / std::size_t(side) % std::size_t(side)),
                z = int(i / std::size_t(side * side));
      EXPECT_LE(std::abs(x - 4) + std::abs(y - 4) + std::abs(z - 4), 3) << x << ' ' << y << ' ' << z;
    }
    ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
    EXPECT_EQ(Undo_Undo_Enable(), 1) << "the stroke was recorded from its start";
  }
}

TEST(Volume_Edit_Workers, AStrokeSavesOneUndoCommandNamedByItsMode) {
  struct Stroke_Case {
    std::uint16_t mode;
    std::uint8_t label;
    const char* name;
    std::vector<std::uint32_t> codes;
  };
  // Every grey step changes the volume; a label painted twice changes it once.
  const Stroke_Case cases[] = {
      {4, 0x00, "Volume VR GLI+: \x01(", {0x80000A84, 0x80000A84}},
      {8, 0x00, "Volume VR GLI-: \x01(", {0x80000A84, 0x80000A84}},
      {1, 0x01, "Volume VR Mask-: \x01(", {0x80000240}},
      {2, 0x00, "Volume VR Mask+: \x01(", {0x80000240}},
  };
  for (const Stroke_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workers_World world(c.mode, c.label);
    ASSERT_EQ(world.Start(), 2);
    ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
    EXPECT_EQ(Undo_Undo_Enable(), 0) << "nothing saved before the stroke ends";
    ASSERT_TRUE(world.Stroke(vr_request::Paint));
    ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
    ASSERT_EQ(Undo_Undo_Enable(), 1) << "one command for the stroke";
    const std::string text = Undo_String_Command(0);
    EXPECT_EQ(text.rfind(c.name, 0), 0u) << text;
    EXPECT_EQ(world.Codes(), c.codes);
  }
}

TEST(Volume_Edit_Workers, AStrokeEndBesideASkippedPreviewStillClosesTheRecord) {
  Workers_World world(2, 0x00);
  world.preview_mode = 0;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  ASSERT_EQ(world.Car_Tag(8, 8, 8), 0x04);
  ASSERT_TRUE(world.Stroke(vr_request::Preview | vr_request::Stroke_End));
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  EXPECT_EQ(std::string(Undo_String_Command(0)).rfind("Volume VR Mask+: ", 0), 0u);

  // The next stroke is a record of its own.
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = voledit::On_Voxel(1.0f, 4, 4, 4);
  }
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  EXPECT_EQ(Undo_Undo_Enable(), 2);
}

TEST(Volume_Edit_Workers, TheRefreshDispatchesTheEditsStagesWithThePendingOnes) {
  struct Pending_Case {
    const char* why;
    std::uint32_t pending;
    std::uint32_t code;
  };
  const Pending_Case cases[] = {
      {"a label edit, partial", 0x10000, 0x80010240},
      {"a whole-volume stage drops the region bit", 0x2000000, 0x02000240},
      {"grey levels clipped again bring their gradient", 0x80, 0x80000AC0},
  };
  for (const Pending_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Workers_World world(2, 0x00);
    ASSERT_EQ(world.Start(), 2);
    volume_vr::Request_Refresh(0, c.pending);
    ASSERT_TRUE(world.Stroke(vr_request::Paint));
    EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{c.code});
    EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0u);
    EXPECT_EQ(world.Word(), Workers_Run);
    // The box handed to the pipeline is the brush's, in GPU voxels.
    EXPECT_LE(world.refresh_car.x_min, 8.0f);
    EXPECT_GE(world.refresh_car.x_max, 8.0f);
    EXPECT_LT(world.refresh_car.x_max - world.refresh_car.x_min, 6.0f);
  }
}

TEST(Volume_Edit_Workers, AStopDuringADispatchEndsBothWorkersAfterItReturns) {
  Workers_World world;
  ASSERT_EQ(world.Start(), 2);
  voledit::Dispatches& log = voledit::Dispatch_Log();
  log.hold = true;
  volume_vr::Request().Set(vr_request::Refresh);
  const auto limit = std::chrono::steady_clock::now() + Patient(20000);
  while (!log.inside && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(log.inside);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    volume_vr::Request().Stop();
    stopped = true;
  });
  // Stop cannot come back while the dispatch runs: the word tells it began.
  while (world.Word() != 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_FALSE(stopped);
  EXPECT_FALSE(log.returned);
  log.hold = false;
  stopper.join();
  EXPECT_TRUE(log.returned);
  EXPECT_TRUE(world.sink.contains(Level_Trace, "Volume_Thread_Edit: Stopping"));
  EXPECT_TRUE(world.sink.contains(Level_Trace, "Volume_Thread_Refresh: Stopping"));
  const std::string edit_start =
      "Volume_Thread_Edit: Starting (priority=" + std::to_string(testkit::Priority_Reachable(-1)) + ")";
  EXPECT_TRUE(world.sink.contains(Level_Trace, edit_start.c_str()));
  const std::string refresh_start =
      "Volume_Thread_Refresh: Starting (priority=" + std::to_string(testkit::Priority_Reachable(-2)) + ")";
  EXPECT_TRUE(world.sink.contains(Level_Trace, refresh_start.c_str()));
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x200});
}

// A busy machine runs the edit worker's passes farther apart than the
// hand's frames: the hand is 8 voxels on at the next place the worker
// takes, farther than the brush reaches, or the drawn brush has moved on
// past the release when the worker comes to the stroke. The stroke still
// fills its whole line, and only that.
TEST(Volume_Edit_Workers, AStrokeFillsItsWholeLineWhateverPlacesThePassesFind) {
  Workers_World world(2, 0x00);
  const auto brush_at = [](int x, int y, int z) {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = voledit::On_Voxel(1.0f, x, y, z);
    vr_scene::Tool_Fresh = true;
  };
  ASSERT_EQ(world.Start(), 2);
  brush_at(8, 8, 3);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  brush_at(8, 8, 11);
  ASSERT_TRUE(world.Stroke(vr_request::Paint));
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  for (int z = 3; z <= 11; ++z) EXPECT_EQ(world.Car_Tag(8, 8, z), 0x04) << "z " << z;
  EXPECT_EQ(world.Car_Tag(8, 8, 1), 0x00);
  EXPECT_EQ(world.Car_Tag(8, 8, 13), 0x00);
  EXPECT_EQ(world.Car_Tag(8, 11, 7), 0x00) << "nothing beside the path";

  // The next stroke's trigger went down at (3, 3, 4), the hand went through
  // (3, 3, 8) and the trigger came up after (3, 3, 12); the worker's one
  // pass comes with the brush drawn past the release, at (3, 3, 14): the
  // stroke runs along its frames' places, and is not joined to the last one.
  brush_at(3, 3, 4);
  vrstroke::Queue_Marks(vr_request::Stroke_Start | vr_request::Paint);
  brush_at(3, 3, 8);
  vrstroke::Queue_Marks(vr_request::Paint);
  brush_at(3, 3, 12);
  vrstroke::Queue_Marks(vr_request::Paint | vr_request::Stroke_End);
  brush_at(3, 3, 14);
  ASSERT_TRUE(world.Request(vr_request::Stroke_Start | vr_request::Paint | vr_request::Stroke_End));
  for (int z = 4; z <= 12; ++z) EXPECT_EQ(world.Car_Tag(3, 3, z), 0x04) << "z " << z;
  EXPECT_EQ(world.Car_Tag(3, 3, 14), 0x00) << "nothing past the release";
  EXPECT_EQ(world.Car_Tag(5, 5, 7), 0x00) << "the strokes are not joined";
}

// The stroke tables' view of a world of the mode's workers.
vrstroke::World_Face Face(Workers_World& world) {
  return {&world.edit.step, &volume_vr::Request(), &world.window, nullptr, &Cuda_Volume_Edit_Timing, [] {
            // Three slices of each loop over the brush's box (9³ voxels)
            // and over the work volume.
            Cuda_Volume_Edit_Exponents() = Volume_Edit_Exponents{8, 2, 2, 20, 20};
          }};
}

void Play_Row(const vrstroke::Row& row, int side, bool interrupted) {
  Workers_World world(2, 0x00, 100.0f, side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Row(Face(world), row, interrupted);
}

// Strokes played frame by frame through the controller handler: wherever
// the press and the release fall among the frames and the worker's passes
// (a flick within one frame, a release one frame after the last move, a
// press in the frame the hand arrives, passes frames late), a stroke fills
// exactly the voxels within the brush of its places read with the trigger
// held.
TEST(Volume_Edit_Workers, AStrokeFillsTheTubeAlongItsPlacesAtEveryFrameBoundary) {
  for (const vrstroke::Row& row : vrstroke::Rows()) {
    SCOPED_TRACE(row.why);
    Play_Row(row, 16, false);
  }
}

// What a hand draws while the worker is slow (a V, a circle, a V right
// after a flick, three flicks, a release with the hand moving, a tracking
// loss): the brush along every place read with the trigger held, and
// nothing else; and so again while surface stages run and the work volume
// is replaced under the brush step.
TEST(Volume_Edit_Workers, AStrokeFollowsTheHandFrameByFrameWhileTheWorkerIsSlow) {
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "under surface stages and a replaced work volume" : "a slow worker");
    for (const vrstroke::Row& row : vrstroke::Hand_Rows()) {
      SCOPED_TRACE(row.why);
      Play_Row(row, vrstroke::Hand_Side, interrupted);
    }
  }
}

// A brush mode switched in a stroke's release frame or in its middle, and
// an undo (then a redo) pressed in the release frame of a second stroke or
// a frame later, all while the worker is strokes behind: each place is
// brushed in its own frame's mode, no grey level moves under a label
// stroke, the undo takes the stroke just drawn, and Ctrl+Z gives labels
// and grey levels back byte for byte.
TEST(Volume_Edit_Workers, EachPlaceKeepsItsFramesBrushAndUndoTakesTheStrokeJustDrawn) {
  for (const vrstroke::Edit_Row& row : vrstroke::Edit_Rows()) {
    SCOPED_TRACE(row.why);
    Workers_World world(2, 0x00);
    ASSERT_EQ(world.Start(), 2);
    vrstroke::Play_Edit_Row(Face(world), row);
  }
}

TEST(Volume_Edit_Workers, TheSessionsEndBrushesThePlacesStillQueued) {
  Workers_World world(2, 0x00, 100.0f, vrstroke::Hand_Side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Stop_Mid_Stroke(Face(world));
  EXPECT_FALSE(world.Codes().empty()) << "the last brushes' box refreshed";
  EXPECT_EQ(world.Codes().back() & 0x80000240u, 0x80000240u) << "with the stages of a label edit";
}

TEST(Volume_Edit_Workers, AFrameWaitsForRoomInTheStrokeQueueAndEveryPlaceIsBrushed) {
  Workers_World world(2, 0x00, 100.0f, vrstroke::Hand_Side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Long_Stroke(Face(world));
}

}  // namespace
