// The simulated headset behind the loader: its runtime, session and chains,
// all answering from the one World of headset_sim_control.cpp.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gl/gl_context.h"
#include "platform/headset/headset_sim_internal.h"
#include "platform/os/os_export.h"

namespace headset::sim {

namespace {

constexpr std::size_t Script_Limit = 1 << 20;  // a by-hand script is a few lines

// One frame's cycle of a chain: Chain_Commit records the finished texture's index and sets
// committed, Submit reads both and clears the flag. The index has to be kept because committing
// also advances the textures, after which Index() no longer names the finished one.
class Sim_Chain final : public Chain {
 public:
  Texture_Chain textures;
  Gpu_Timer timer;
  bool committed = false;  // since the last submit
  int committed_index = -1;
  unsigned without_image = 0;  // handed out in place of the chain's textures
};

// Operations that answer a code take World::lock first and then ask Injected, which counts the
// call and may answer a planned failure before anything is written to the output. State that must
// outlive the session, such as the frame count, logs and schedule, sits in the World; only the
// properties and the latest submitted chain are kept here.
class Sim_Session final : public Session {
 public:
  Sim_Session() {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.config.perf_hud_entry) properties_.Remove("PerfHudMode");
  }
  ~Sim_Session() override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    // Lets Sim_Runtime::Create open another session; until then Apply_Due does nothing, so the
    // schedule stands still.
    w.session_open = false;
  }

  int Hmd_Desc(Headset_Desc* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Get_Hmd_Desc)) return code;
    Copy_Text(out->manufacturer, sizeof out->manufacturer, w.config.manufacturer);
    Copy_Text(out->product_name, sizeof out->product_name, w.config.product_name);
    out->firmware_major = w.config.firmware_major;
    out->firmware_minor = w.config.firmware_minor;
    out->resolution = w.config.resolution;
    out->default_fov[0] = w.config.default_fov[0];
    out->default_fov[1] = w.config.default_fov[1];
    return HEADSET_SUCCESS;
  }

  int Render_Desc(int eye, const Headset_Fov& fov, Headset_Eye_Desc* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Get_Render_Desc)) return code;
    out->fov = fov;
    out->eye_offset = w.config.eye_offset[eye];
    return HEADSET_SUCCESS;
  }

  int Fov_Texture_Size(int eye, const Headset_Fov& fov, float density, Headset_Size* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Get_Fov_Texture_Size)) return code;
    *out = Scaled_Size(w.config.recommended[eye], w.config.default_fov[eye], fov, density);
    return HEADSET_SUCCESS;
  }

  int Input_State(unsigned controller_type, Headset_Input* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Get_Input_State)) return code;
    w.Apply_Due();
    *out = w.current.input;
    // Reports just the controllers that were asked for: with a state of 3 and a request of 1, the
    // answer is 1. The other input fields are passed on unmasked.
    out->controller_type &= controller_type;
    return HEADSET_SUCCESS;
  }

  int Get_Int(const char* name, int* value) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Get_Int)) return code;
    const int code = properties_.Get(name, value);
    return code == HEADSET_SUCCESS ? code : w.Fail(code, std::string("no property \"") + name + "\"");
  }

  // Unlike the other operations this one does not return early on an injected failure: every call
  // is logged with the code it answered, and an injected failure leaves the property itself
  // unchanged.
  int Set_Int(const char* name, int value) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    int code = w.Injected(Headset_Op::Set_Int);
    if (code == HEADSET_SUCCESS) {
      code = properties_.Set(name, value);
      if (code != HEADSET_SUCCESS) w.Fail(code, std::string("no property \"") + name + "\"");
    }
    w.set_ints.push_back(Headset_Sim_Set_Int_Call{name, value, code});
    return code;
  }

  // On success the caller owns the chain and gives it back through Chain_Destroy. On a failure
  // from Make, the unique_ptr frees the object and *out is left unwritten.
  int Chain_Create(const Headset_Chain_Desc& desc, Chain** out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Create_Chain)) return code;
    if (Gl_Context_Current() == nullptr) return w.Misuse("a swap chain was made without a current OpenGL context");
    w.Seen(Gl_Context_Current());
    auto chain = std::make_unique<Sim_Chain>();
    std::string why;
    const int code = chain->textures.Make(desc, w.config.chain_length, &why);
    if (code != HEADSET_SUCCESS) return w.Fail(code, why);
    if (w.config.chain_without_image) {
      // Bound once so that the name is a texture object, with no image.
      GLint was = 0;
      // The caller's own texture binding is saved here and put back below, so creating a chain
      // does not disturb its GL state.
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &was);
      glGenTextures(1, &chain->without_image);
      glBindTexture(GL_TEXTURE_2D, chain->without_image);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(was));
    }
    // Timing begins at creation so that the first frame has a measurement too; Chain_Commit stops
    // the timer and Submit restarts it for the next frame.
    chain->timer.Start();
    *out = chain.release();
    return HEADSET_SUCCESS;
  }

  int Chain_Length(Chain* chain, int* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Chain_Length)) return code;
    *out = static_cast<Sim_Chain*>(chain)->textures.Length();
    return HEADSET_SUCCESS;
  }

  int Chain_Index(Chain* chain, int* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Chain_Current_Index)) return code;
    *out = static_cast<Sim_Chain*>(chain)->textures.Index();
    return HEADSET_SUCCESS;
  }

  int Chain_Buffer(Chain* chain, int index, unsigned* texture) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Chain_Buffer)) return code;
    const Texture_Chain& t = static_cast<Sim_Chain*>(chain)->textures;
    // The range is checked even when the imageless texture stands in, so a bad index fails the
    // same way under either configuration.
    if (index < 0 || index >= t.Length())
      return w.Fail(HEADSET_ERROR_INVALID_PARAMETER, "the chain has no texture " + std::to_string(index));
    const unsigned bare = static_cast<Sim_Chain*>(chain)->without_image;
    *texture = bare != 0 ? bare : t.Texture(index);
    return HEADSET_SUCCESS;
  }

  int Chain_Commit(Chain* chain) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Commit)) return code;
    auto* c = static_cast<Sim_Chain*>(chain);
    w.Seen(Gl_Context_Current());
    if (!c->textures.Context_Current())
      return w.Misuse("a chain was committed without its own OpenGL context current");
    c->timer.Stop();
    // Must come before Advance: Submit later captures the texture just finished, while Index() by
    // then names the one to draw next.
    c->committed_index = c->textures.Index();
    c->committed = true;
    c->textures.Advance();
    return HEADSET_SUCCESS;
  }

  void Chain_Destroy(Chain* chain) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    auto* c = static_cast<Sim_Chain*>(chain);
    const Gl_Context* here = Gl_Context_Current();
    w.Seen(here);
    // GL objects can be deleted only where their context, or one sharing with it, is current.
    // Otherwise the GL calls are skipped and just the C++ object is freed; having no context
    // current at all is not recorded as misuse.
    if (c->textures.Context_Current()) {
      if (c->without_image != 0) glDeleteTextures(1, &c->without_image);
      c->timer.Release();
      (void)c->textures.Release();
    } else if (here != nullptr) {
      // Its textures belong to another context: they stay until that one ends.
      w.misuse.push_back("a chain was destroyed while another OpenGL context was current");
    }
    // Perf_Stats reads the timer through last_, which would dangle once the chain is deleted.
    if (last_ == c) last_ = nullptr;
    delete c;
  }

  // The frame index is ignored; the answer comes from the World's clock, one display period ahead
  // of now.
  int Display_Time(long long, double* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Predicted_Display_Time)) return code;
    *out = w.Predicted();
    return HEADSET_SUCCESS;
  }

  // The requested time is ignored too: poses are those of the scheduled state for the frame being
  // made, not extrapolated.
  int Tracking(double, int, Headset_Tracking* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Tracking_State)) return code;
    w.Apply_Due();
    out->head = w.current.head;
    // One pose a controller, and no eyes of its own: the modes move the head
    // by the eyes' offsets.
    for (int h = 0; h < 2; ++h) {
      out->hand[h] = out->grip[h] = w.current.hand[h];
      out->hand_status[h] = out->grip_status[h] = w.current.hand_status[h];
    }
    out->eyes_located = 0;
    return HEADSET_SUCCESS;
  }

  // Nothing shakes; the request is logged with the time of whichever clock is selected, for
  // Headset_Sim_Vibrations to return.
  int Vibrate(unsigned controller_type, float frequency, float amplitude) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Vibration)) return code;
    w.vibrations.push_back(Headset_Sim_Vibration{w.Now(), controller_type, frequency, amplitude});
    return HEADSET_SUCCESS;
  }

  // A null layer skips the chains and the capture but still counts as a frame, so the schedule and
  // pacing move on. Any failure returns before the count, leaving the frame number where it was.
  int Submit(long long, const Eye_Layer* layer) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Submit)) return code;
    // Loss is tested before quit, so a state with both set answers HEADSET_ERROR_NO_HEADSET.
    if (w.current.lost) return w.Fail(HEADSET_ERROR_NO_HEADSET, "the headset is lost");
    if (w.current.quit) return w.Fail(HEADSET_ERROR_NOT_RUNNING, "the runtime ended the session");
    if (layer != nullptr) {
      w.Seen(Gl_Context_Current());
      // Both eyes are checked before anything is captured or any commit flag is cleared, so a
      // refused submit leaves the chains as they were and can be repeated.
      for (int e = 0; e < 2; ++e) {
        auto* c = static_cast<Sim_Chain*>(layer->chain[e]);
        const Headset_Rect& v = layer->viewport[e];
        if (!c->textures.Context_Current())
          return w.Misuse("a frame was submitted without its chain's OpenGL context current");
        if (!c->committed) return w.Misuse("a frame was submitted with a chain not committed since the last submit");
        // The position is compared with the size minus the extent, since x + w could overflow an
        // int. For a texture 2000 wide and a viewport 1000 wide, x = 1000 passes and x = 1001 is
        // refused.
        if (v.w < 1 || v.h < 1 || v.x < 0 || v.y < 0 || v.x > c->textures.Width() - v.w ||
            v.y > c->textures.Height() - v.h)
          return w.Misuse("eye " + std::to_string(e) + "'s viewport (" + std::to_string(v.x) + ", " +
                          std::to_string(v.y) + ", " + std::to_string(v.w) + ", " + std::to_string(v.h) +
                          ") leaves the " + std::to_string(c->textures.Width()) + " x " +
                          std::to_string(c->textures.Height()) + " texture");
      }
      auto* c = static_cast<Sim_Chain*>(layer->chain[0]);
      // Runs before the frame count goes up, so captures are numbered from 0 and carry the display
      // time predicted for this very frame.
      Capture_Frame(w, c->textures, c->textures.Texture(c->committed_index), *layer, w.frames, w.Predicted());
      for (int e = 0; e < 2; ++e) {
        auto* each = static_cast<Sim_Chain*>(layer->chain[e]);
        if (!each->committed) continue;  // the same chain for both eyes
        // The next submit is refused as misuse until the chain has been committed again.
        each->committed = false;
        each->timer.Restart();
      }
      last_ = c;
    }
    // Counting first makes Apply_Due look at the coming frame: an entry for frame 10 takes effect
    // at the end of the submit that raises the count from 9 to 10.
    ++w.frames;
    w.Apply_Due();
    if (w.pacing) Pace(w);
    return HEADSET_SUCCESS;
  }

  int Read_Status(Headset_Session_Status* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Session_Status)) return code;
    w.Apply_Due();
    out->is_visible = w.current.visible ? 1 : 0;
    out->hmd_mounted = w.current.mounted ? 1 : 0;
    out->should_quit = w.current.quit ? 1 : 0;
    // A planned endless failure of Submit is shown as a lost display as well, once the call it
    // starts from has been reached. A failure limited to some number of calls does not show here.
    out->display_lost = w.current.lost || w.Failing_For_Good(Headset_Op::Submit) ? 1 : 0;
    return HEADSET_SUCCESS;
  }

  int Perf_Stats(Headset_Perf_Stats* out) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Perf_Stats)) return code;
    // A time set through the control API, zero included, wins over the measured one. With neither
    // a set time nor a submitted chain, the answer is 0.
    out->app_gpu_time = w.gpu_time >= 0 ? w.gpu_time : (last_ != nullptr ? last_->timer.Latest() : 0.0);
    return HEADSET_SUCCESS;
  }

 private:
  // Waits for the next display period of the real clock (by-hand runs).
  static void Pace(World& w) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(w.Period()));
    const auto now = std::chrono::steady_clock::now();
    // Stepping from the previous target rather than from now keeps the rhythm even, as small
    // oversleeps do not add up.
    w.next_show += period;
    // After a late frame the rhythm starts afresh instead of rushing to catch up. At 90 Hz the
    // step is about 11 ms; a frame arriving 30 ms after the last target does not wait, and the
    // next target is counted from now.
    if (w.next_show < now) w.next_show = now;
    std::this_thread::sleep_until(w.next_show);
  }

  // Belongs to the session, so values set through Set_Int are gone when it closes.
  Properties properties_;
  Sim_Chain* last_ = nullptr;  // the chain of the latest submit
};

// Reads $VORLAN_HEADSET_SCRIPT (when set); "" or why it was refused.
std::string Load_Script_File(World& w) {
  const char* path = std::getenv("VORLAN_HEADSET_SCRIPT");
  if (path == nullptr || path[0] == '\0') return "";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("the headset script ") + path + " cannot be read";
  // One byte more than the limit is asked for, so that a file of exactly 1048576 bytes passes
  // while a longer one fills the extra byte and is refused without being read to its end.
  std::string text(Script_Limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > Script_Limit) return std::string("the headset script ") + path + " is larger than 1 MiB";
  Script script;
  std::string why;
  // The World takes the script only after it has parsed in full, so a refused file changes neither
  // the schedule nor the settings.
  if (!Parse_Script(text, w.initial, &script, &why)) return std::string("the headset script ") + path + ", " + why;
  w.Take(script);
  return "";
}

class Sim_Runtime final : public Runtime {
 public:
  int Initialize(Host* host) override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    // Set before Injected, because World::Fail reports through the host and would otherwise return
    // a bare code.
    w.host = host;
    if (const int code = w.Injected(Headset_Op::Initialize)) return code;
    const std::string why = Load_Script_File(w);
    if (!why.empty()) return w.Fail(HEADSET_ERROR_GENERAL, why);
    // When the variable is unset or empty, a folder already chosen through
    // Headset_Sim_Capture_Files stays in force.
    if (const char* folder = std::getenv("VORLAN_HEADSET_CAPTURE"); folder != nullptr && folder[0] != '\0')
      w.capture_folder = folder;
    return HEADSET_SUCCESS;
  }

  void Shutdown() override {}

  int Create(Session** out) override {
    World& w = The_World();
    std::unique_lock<std::mutex> hold(w.lock);
    if (const int code = w.Injected(Headset_Op::Create)) return code;
    if (w.session_open) return w.Misuse("a second session was opened while one is open");
    // Has to be set before Apply_Due below, which returns at once while no session is open. The
    // rewind then replays the schedule from its start, while call counts and logs carry on from
    // earlier sessions.
    w.session_open = true;
    w.frames = 0;
    w.cursor = 0;
    w.current = w.initial;
    w.Apply_Due();
    // Pacing is measured from the opening of the session, not from a target left over from an
    // earlier one.
    w.next_show = std::chrono::steady_clock::now();
    // The Sim_Session constructor takes the same non-recursive mutex, so holding it across the new
    // would deadlock.
    hold.unlock();
    *out = new Sim_Session;
    return HEADSET_SUCCESS;
  }

  double Time() override {
    World& w = The_World();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.Now();
  }
};

}  // namespace

}  // namespace headset::sim

// The one runtime is a static that the caller borrows and must not delete. A different interface
// version gets a null pointer.
VORLAN_PLUGIN_ENTRY headset::Runtime* Headset_Backend_Open(int interface_version) {
  static headset::sim::Sim_Runtime runtime;
  return interface_version == headset::Backend_Interface_Version ? &runtime : nullptr;
}
