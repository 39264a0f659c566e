// The edit and refresh workers of the headset sculpting: idle passes take
// no lock, an edit is refreshed with the stages of its mode and the pending
// bits, a page's refresh waits for a box unless it asks for the whole
// volume, a stroke saves one undo command, the vibration follows
// `$VR_HAPTIC`, a preview does no GPU work while the preview is off, a
// region that cannot be had skips the step without losing it, the brush is
// placed through the room and the window's view (and not at all without a
// window), a stroke keeps the places its frames queued while a preview
// waits for the brush drawn, strokes played frame by frame through the
// controller handler (with brush modes switched and undo pressed while the
// worker is behind), the places queued brushed when the session ends, and
// the workers end when stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "tests/testkit/priority.h"
#include "tests/vr/sculpt_workers/workers_world.h"
#include "tests/vr/stroke_frames.h"
#include "vr/modes/common/vr_mode_start.h"

namespace {

using vrworkers::Patient;
using vrworkers::Workers_World;

TEST(Sculpt_Workers, WithNothingToDoBothWorkersIdleWithoutTakingALock) {
  Workers_World world;
  world.step.w.timeout = 600;  // a region wait would outlast the waits below
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Request(0));
  // The test holds the GPU lock and the region: a worker that reached for
  // either would wait for it and not report itself idle in time.
  Access_Cuda_Hold gpu("test");
  mode_frame::Region::Hold region(vr_scene::Vr_Region(), "test");
  ASSERT_TRUE(region.Held());
  for (int pass = 0; pass < 3; ++pass) {
    world.workers.Set(0);
    EXPECT_TRUE(world.workers.Wait_Idle(Patient(2000))) << "the run bit alone";
  }
  world.workers.Set(vr_request::View_Changed);
  EXPECT_TRUE(world.workers.Wait_Idle(Patient(2000))) << "a grab or a light change asks neither worker for work";
  EXPECT_EQ(world.workers.Word(), mode_frame::Run_Bit | vr_request::View_Changed);
  EXPECT_TRUE(world.Codes().empty());
}

TEST(Sculpt_Workers, AnEditIsRefreshedWithThePendingBitsAndTheStagesOfItsMode) {
  struct Mode_Case {
    const char* why;
    std::uint16_t mode;
    std::uint8_t label;
    float grey;
    std::uint32_t code;
  };
  // The pending bits here: the colour stage, as a page might add it.
  constexpr std::uint32_t pending = 0x10000;
  const Mode_Case cases[] = {
      {"remove", 1, 0x01, 100.0f, 0x80000140 | pending},
      {"fill", 2, 0x00, 100.0f, 0x80000140 | pending},
      {"grey down across the threshold", 4, 0x00, 100.0f, 0x8000018C | pending},
      {"grey up", 8, 0x00, 99.5f, 0x8000018C | pending},
      {"projection: the whole volume, so no region bit", 16, 0x01, 100.0f, 0x02000140 | pending},
  };
  for (const Mode_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Workers_World world(c.mode, c.label, c.grey);
    ASSERT_EQ(world.Start(), 2);
    (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, pending);
    ASSERT_TRUE(world.Stroke(vr_request::Paint));
    EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{c.code});
    EXPECT_EQ(world.workers.Word(), mode_frame::Run_Bit) << "every bit taken";
    EXPECT_EQ(Shared_Load(&sculpt::Pending_Dispatch), 0u);
    // The box handed to the pipeline is the brush's, in GPU voxels.
    EXPECT_LE(world.refresh_car.x_min, 8.0f);
    EXPECT_GE(world.refresh_car.x_max, 8.0f);
    EXPECT_LE(world.refresh_car.z_min, 8.0f);
    EXPECT_GE(world.refresh_car.z_max, 8.0f);
    EXPECT_LT(world.refresh_car.x_max - world.refresh_car.x_min, 6.0f);
  }
}

TEST(Sculpt_Workers, ARefreshWithoutABoxWaitsUnlessItAsksForTheWholeVolume) {
  Workers_World world;
  ASSERT_EQ(world.Start(), 2);
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, 0x10000);
  ASSERT_TRUE(world.Request(vr_request::Refresh));
  EXPECT_TRUE(world.Codes().empty());
  EXPECT_EQ(world.workers.Word() & vr_request::Refresh, vr_request::Refresh) << "the request waits, its bit set";

  // A page's whole-volume request goes out at once, without the region bit,
  // and takes the waiting bits with it.
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, 0x2000040);
  ASSERT_TRUE(world.Request(vr_request::Refresh));
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x02010140});
  EXPECT_EQ(world.workers.Word(), mode_frame::Run_Bit);
}

TEST(Sculpt_Workers, TheBrushIsTakenBackThroughTheRoomAndTheWindowsView) {
  // The window's own view (a turn about x), ten millimetres to the room's
  // unit, the scene centred on GPU voxel (8, 8, 8) and placed half a unit
  // ahead, the volume grabbed and turned: a brush of 0.15 held there is a
  // sphere of radius 1.5 on that voxel (19 voxels).
  Workers_World world(1, 0x01);
  (void)world.window.View_Rotation.rot_x(3.14159265358979, COMBINE_REPLACE);
  world.window.View_Extent = 10.0f;
  world.window.View_Centre = Point_3D(SPACE_PATIENT, 8.5f, 8.5f, 8.5f);
  (void)vr_scene::Place_Matrix.translate(0.0, 0.0, 0.5, COMBINE_POST);
  (void)vr_scene::Grab_Matrix.rot_y(0.5, COMBINE_REPLACE);
  vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(0.15f, 0.0f, 0.0f, 0.5f) * vr_scene::Grab_Matrix;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Paint));
  EXPECT_FLOAT_EQ(VR_Edit_Factor, 19.0f / 250.0f);
  const std::vector<std::uint8_t> tags = world.step.Car_Tags();
  for (int z = 6; z <= 10; ++z)
    for (int y = 6; y <= 10; ++y)
      for (int x = 6; x <= 10; ++x) {
        const int d2 = (x - 8) * (x - 8) + (y - 8) * (y - 8) + (z - 8) * (z - 8);
        EXPECT_EQ(tags[world.step.Car(x, y, z)], d2 <= 2 ? 0x11 : 0x01) << x << ' ' << y << ' ' << z;
      }
}

TEST(Sculpt_Workers, WithoutAWindowTheBrushStepIsSkipped) {
  Workers_World world(1, 0x01);
  world.windows[0] = nullptr;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x01);
  EXPECT_EQ(world.workers.Word(), mode_frame::Run_Bit) << "the request is taken";
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x8010000}) << "the stroke itself still starts";
}

// A stroke's places are those its frames queued: a brush that went out of
// sight (editing off, a page open, the ray on a panel) before the worker's
// pass leaves them as they were, and the worker never brushes where the
// brush was drawn last. Only the preview takes the brush as drawn, and it
// waits for the next one drawn.
TEST(Sculpt_Workers, AStrokeKeepsItsQueuedPlacesAndAPreviewWaitsForTheBrushDrawnNext) {
  Workers_World world(1, 0x01);
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(1, 4.5f, 4.5f, 4.5f);
  }
  vrstroke::Queue_Marks(vr_request::Stroke_Start | vr_request::Paint);
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, 8.5f);
    vr_scene::Tool_Fresh = false;
  }
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Request(vr_request::Stroke_Start | vr_request::Paint));
  EXPECT_EQ(world.Car_Tag(4, 4, 4), 0x11) << "removed where the frame queued it";
  EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x01) << "not where the brush was drawn last";
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));

  // Triangle 3 lies in the cube of work voxel (9, 9, 9), under the brush.
  constexpr std::size_t colour_bytes = 16;
  world.step.Surface(10, colour_bytes);
  world.step.cubes[world.step.Cube(9, 9, 9)].count = 1;
  world.step.cubes[world.step.Cube(9, 9, 9)].poly[0] = 3;
  world.step.Cubes_Upload();
  std::atomic_ref<std::uint8_t>(world.preview_mode).store(1);
  ASSERT_TRUE(world.Request(vr_request::Preview));
  EXPECT_EQ(world.step.Colours(colour_bytes)[3], 0x00) << "no preview without a brush in sight";
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Fresh = true;
  }
  ASSERT_TRUE(world.Request(vr_request::Preview));
  EXPECT_EQ(world.step.Colours(colour_bytes)[3], 0x80) << "the preview under the brush drawn";
}

TEST(Sculpt_Workers, AStrokeInRemoveModeSavesOneUndoCommand) {
  Workers_World world(1, 0x01);
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x11) << "the brush removed the voxel";
  EXPECT_EQ(Undo_Undo_Enable(), 0) << "nothing saved before the stroke ends";
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  const std::string text = Undo_String_Command(0);
  EXPECT_EQ(text.rfind("Edit VR Mask-: \x01(", 0), 0u) << text;
  EXPECT_EQ(text.back(), ')') << text;
  EXPECT_EQ(world.Codes(), (std::vector<std::uint32_t>{0x8010000, 0x80000140, 0x10000}));

  // A stroke end without its start only refreshes the colours.
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  EXPECT_EQ(world.Codes().back(), 0x10000u);
}

// The hand 8 voxels on at the worker's next pass (a busy machine): the
// stroke removes the places between as well.
TEST(Sculpt_Workers, AStrokeRemovesThePlacesBetweenTwoPassesFarApart) {
  Workers_World world(1, 0x01);
  const auto brush_at = [](float z) {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, z + 0.5f);
    vr_scene::Tool_Fresh = true;
  };
  ASSERT_EQ(world.Start(), 2);
  brush_at(3);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  brush_at(11);
  ASSERT_TRUE(world.Stroke(vr_request::Paint));
  brush_at(11);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  for (int z = 3; z <= 11; ++z) EXPECT_EQ(world.Car_Tag(8, 8, z), 0x11) << "z " << z;
  EXPECT_EQ(world.Car_Tag(8, 8, 1), 0x01);
  EXPECT_EQ(world.Car_Tag(8, 11, 7), 0x01) << "nothing beside the path";
}

// The stroke tables' view of a world of the mode's workers.
vrstroke::World_Face Face(Workers_World& world) {
  return {&world.step,          &world.workers, &world.window, sculpt::S.session, &Cuda_VR_Edit_Timing,
          [] {
            // Three slices of the mask and of the edit over the brush's
            // box (9³ voxels).
            Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{2, 18, 2};
          }};
}

void Play_Row(const vrstroke::Row& row, int side, bool interrupted) {
  Workers_World world(1, 0x01, 100.0f, side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Row(Face(world), row, interrupted);
}

// Strokes played frame by frame through the controller handler: wherever
// the press and the release fall among the frames and the worker's passes
// (a flick within one frame, a release one frame after the last move, a
// press in the frame the hand arrives, passes frames late), a stroke
// removes exactly the voxels within the brush of its places read with the
// trigger held.
TEST(Sculpt_Workers, AStrokeRemovesTheTubeAlongItsPlacesAtEveryFrameBoundary) {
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
TEST(Sculpt_Workers, AStrokeFollowsTheHandFrameByFrameWhileTheWorkerIsSlow) {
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
TEST(Sculpt_Workers, EachPlaceKeepsItsFramesBrushAndUndoTakesTheStrokeJustDrawn) {
  for (const vrstroke::Edit_Row& row : vrstroke::Edit_Rows()) {
    SCOPED_TRACE(row.why);
    Workers_World world(1, 0x01);
    ASSERT_EQ(world.Start(), 2);
    vrstroke::Play_Edit_Row(Face(world), row);
  }
}

// Ctrl+Z on the desktop while a headset session's worker still has a
// stroke to brush: refused, with the reason, and the stroke before kept;
// once the stroke is brushed, or the session closed, undo acts again.
TEST(Sculpt_Workers, TheDesktopsUndoWaitsForTheHeadsetsStrokesStillToBeBrushed) {
  Workers_World world(1, 0x01);
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_Start | vr_request::Paint));
  ASSERT_TRUE(world.Stroke(vr_request::Stroke_End));
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  mode_frame::Workers session;  // a session's request word, started as the modes start theirs
  vr_mode::Start_Workers(session, nullptr, nullptr);
  {
    // The worker held back (it waits for the GPU lock) with a stroke queued
    // elsewhere.
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
      ASSERT_TRUE(hold.Held());
      vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(1, 4.5f, 4.5f, 4.5f);
    }
    Access_Cuda_Hold held("test: a slow edit worker");
    vrstroke::Queue_Marks(vr_request::Stroke_Start | vr_request::Paint);
    vrstroke::Queue_Marks(vr_request::Stroke_End);
    world.workers.Set(vr_request::Stroke_Start | vr_request::Paint | vr_request::Stroke_End);
    EXPECT_EQ(Undo_Undo_Command(), 0);
    EXPECT_EQ(Undo_Redo_Command(), 0);
    EXPECT_EQ(Undo_Undo_Enable(), 1) << "the stroke before is kept";
    EXPECT_TRUE(world.sink.contains(Level_Warning, "Undo: the headset's last strokes are still being applied"));
  }
  ASSERT_TRUE(world.workers.Wait_Idle(Patient(20000)));
  EXPECT_EQ(Undo_Undo_Enable(), 2) << "the stroke brushed, its record saved";
  (void)Undo_Undo_Command();
  EXPECT_EQ(Undo_Undo_Enable(), 1) << "undo acts on the stroke just drawn";
  EXPECT_EQ(Undo_Redo_Enable(), 1);
  (void)vr_mode::Stop_Workers(session, nullptr);
}

TEST(Sculpt_Workers, TheSessionsEndBrushesThePlacesStillQueued) {
  Workers_World world(1, 0x01, 100.0f, vrstroke::Hand_Side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Stop_Mid_Stroke(Face(world));
  EXPECT_FALSE(world.Codes().empty()) << "the last brushes' box refreshed";
  EXPECT_EQ(world.Codes().back() & 0x80000140u, 0x80000140u) << "with the stages of a label edit";
}

TEST(Sculpt_Workers, AFrameWaitsForRoomInTheStrokeQueueAndEveryPlaceIsBrushed) {
  Workers_World world(1, 0x01, 100.0f, vrstroke::Hand_Side);
  ASSERT_EQ(world.Start(), 2);
  vrstroke::Play_Long_Stroke(Face(world));
}

TEST(Sculpt_Workers, TheControllerVibratesOnlyWhileHapticIsOn) {
  struct Haptic_Case {
    const char* why;
    std::uint8_t haptic, handedness;
    std::size_t pulses;
    unsigned hand;
  };
  const Haptic_Case cases[] = {
      {"off", 0, 0, 0, 0},
      {"right-handed: the right controller", 5, 0, 1, HEADSET_CONTROLLER_RIGHT},
      {"left-handed: the left controller", 10, 1, 1, HEADSET_CONTROLLER_LEFT},
  };
  for (const Haptic_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Workers_World world(1, 0x01);
    ASSERT_NE(sculpt::S.session, nullptr);
    world.haptic = c.haptic;
    world.handedness = c.handedness;
    ASSERT_EQ(world.Start(), 2);
    ASSERT_TRUE(world.Stroke(vr_request::Paint));
    ASSERT_EQ(world.Car_Tag(8, 8, 8), 0x11) << "the step ran";
    const std::vector<Headset_Sim_Vibration> log = Headset_Sim_Vibrations();
    ASSERT_EQ(log.size(), c.pulses);
    if (c.pulses == 0) continue;
    EXPECT_EQ(log[0].hand, c.hand);
    EXPECT_EQ(log[0].frequency, 0.0f);
    // Seven voxels changed: the strength 7 / 250 of the full pulse.
    EXPECT_FLOAT_EQ(log[0].amplitude, float(c.haptic) / 10.0f * (7.0f / 250.0f));
  }
}

TEST(Sculpt_Workers, APreviewDoesNoGpuWorkWhileThePreviewIsOff) {
  constexpr std::size_t colour_bytes = 16;
  for (std::uint8_t preview : {0, 1}) {
    SCOPED_TRACE(int(preview));
    Workers_World world(1, 0x01);
    // Triangle 3 lies in the cube of work voxel (9, 9, 9), under the brush.
    world.step.Surface(10, colour_bytes);
    world.step.cubes[world.step.Cube(9, 9, 9)].count = 1;
    world.step.cubes[world.step.Cube(9, 9, 9)].poly[0] = 3;
    world.step.Cubes_Upload();
    world.preview_mode = preview;
    VR_Edit_Factor = 0.5f;
    ASSERT_EQ(world.Start(), 2);
    ASSERT_TRUE(world.Request(vr_request::Preview));
    EXPECT_EQ(world.step.Colours(colour_bytes)[3], preview != 0 ? 0x80 : 0x00);
    EXPECT_EQ(VR_Edit_Factor, preview != 0 ? 0.0f : 0.5f) << "the step leaves its strength only when it ran";
    EXPECT_EQ(world.workers.Word(), mode_frame::Run_Bit) << "the request is taken either way";
    EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x01) << "a preview changes no label";
    EXPECT_TRUE(world.Codes().empty());
  }
}

TEST(Sculpt_Workers, ARegionThatCannotBeHadSkipsTheStepUntilItIsFree) {
  Workers_World world(1, 0x01);
  world.step.w.timeout = 1;  // 100 ms
  ASSERT_EQ(world.Start(), 2);
  {
    vrstroke::Queue_Marks(vr_request::Paint);
    mode_frame::Region::Hold holder(vr_scene::Vr_Region(), "Holder");
    ASSERT_TRUE(holder.Held());
    world.workers.Set(vr_request::Paint);
    const auto limit = std::chrono::steady_clock::now() + Patient(20000);
    const std::string report = "Critical Region \"Geom\" Deadlock (Holder /vs/ edit_VR: VR_Thread_Edit)";
    // The edit worker is not idle while it waits: wait for its report.
    while (!world.sink.contains(Level_Error, report) && std::chrono::steady_clock::now() < limit)
      (void)world.workers.Wait_Idle(std::chrono::milliseconds(20));
    ASSERT_TRUE(world.sink.contains(Level_Error, report));
    EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x01) << "no step ran without the region";
    EXPECT_EQ(world.workers.Word() & vr_request::Paint, vr_request::Paint) << "the request is kept";
    EXPECT_EQ(vr_scene::Stroke_Marks().Size(), 1) << "and so is its place";
    EXPECT_TRUE(world.Codes().empty());
  }
  ASSERT_TRUE(world.workers.Wait_Idle(Patient(20000)));
  EXPECT_EQ(world.Car_Tag(8, 8, 8), 0x11) << "the step ran once the region was free";
  EXPECT_EQ(world.Codes(), std::vector<std::uint32_t>{0x80000140});
}

TEST(Sculpt_Workers, StopEndsBothWorkers) {
  Workers_World world;
  ASSERT_EQ(world.Start(), 2);
  ASSERT_TRUE(world.Request(0));
  world.workers.Stop();
  // Both bodies wrote their last line before Stop came back.
  EXPECT_TRUE(world.sink.contains(Level_Trace, "VR_Thread_Edit: Stopping"));
  EXPECT_TRUE(world.sink.contains(Level_Trace, "VR_Thread_Refresh: Stopping"));
  const std::string edit_start =
      "VR_Thread_Edit: Starting (priority=" + std::to_string(testkit::Priority_Reachable(-1)) + ")";
  EXPECT_TRUE(world.sink.contains(Level_Trace, edit_start.c_str()));
  const std::string refresh_start =
      "VR_Thread_Refresh: Starting (priority=" + std::to_string(testkit::Priority_Reachable(-2)) + ")";
  EXPECT_TRUE(world.sink.contains(Level_Trace, refresh_start.c_str()));
  EXPECT_EQ(world.workers.Word(), 0u);
}

}  // namespace
