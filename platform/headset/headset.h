/* The headset runtime as the VR modes call it: the ovr_ operations, in their
 * order of use, over a backend chosen when the runtime starts (the simulated
 * headset, an OpenXR runtime, or none), plus the eye-pose and projection
 * maths that a headset kit computes on the caller's side.
 *
 * Every operation that can fail answers a result code: 0 (HEADSET_SUCCESS)
 * on success, a negative HEADSET_ERROR_ code otherwise, whose code and text
 * ovr_GetLastErrorInfo gives. The last error belongs to the calling thread:
 * a worker's failed vibration never replaces the error the GUI thread is
 * about to report. Operations that answer a record or a time instead give
 * a zeroed record (or 0) on failure and set the last error the same way.
 *
 * Threads: every call may come from any thread; one lock inside the layer
 * serialises the calls into the backend, except while the runtime paces the
 * next frame (in ovr_GetPredictedDisplayTime, or ovr_SubmitFrame when no
 * frame was waited for): that wait lets the lock go, so a worker's vibration
 * or a status read is not held for a display period, and a session or chain
 * destroyed meanwhile goes once the wait is over. The swap-chain operations and
 * ovr_SubmitFrame touch OpenGL: call them on the thread whose context made
 * the chain, with that context current. ovr_Create with the OpenXR backend
 * needs the window's GLX context current (an off-screen EGL context is
 * refused with a text saying so).
 *
 * Records hold only what the modes read. Handles (session, chain) are the
 * layer's own tokens: a call with a destroyed one fails, it never touches
 * freed memory. Nothing here is owned by the caller except what it made.
 *
 * No OpenXR, GLX or EGL header is included: the modes see plain C types. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
enum {
  HEADSET_SUCCESS = 0,
  HEADSET_ERROR_GENERAL = -1000,           /* a runtime failure without a closer code */
  HEADSET_ERROR_RUNTIME_NOT_FOUND = -1001, /* no backend, or the backend's runtime is missing */
  HEADSET_ERROR_NOT_INITIALIZED = -1002,   /* ovr_Initialize has not succeeded (or ovr_Shutdown ran) */
  HEADSET_ERROR_INVALID_SESSION = -1003,   /* NULL, unknown or destroyed session or chain */
  HEADSET_ERROR_INVALID_PARAMETER = -1004, /* a description, eye, controller or layer the layer refuses */
  HEADSET_ERROR_NO_HEADSET = -1005,        /* the runtime runs but offers no headset */
  HEADSET_ERROR_NO_GL_CONTEXT = -1006,     /* no usable OpenGL context current for this call */
  HEADSET_ERROR_CHAIN = -1007,             /* a swap chain could not be made or used */
  HEADSET_ERROR_NOT_RUNNING = -1008,       /* the session does not run frames (yet, or any more) */
  HEADSET_ERROR_NO_ENTRY = -1009,          /* ovr_GetInt / ovr_SetInt: no such property */
  HEADSET_ERROR_MISUSE = -1010,            /* call order or arguments that break the layer's rules */
  HEADSET_ERROR_CONTROLLERS = -1011        /* the controllers cannot be read */
};

/* Eyes; controller types (also the connected bits of the input state). */
enum { HEADSET_EYE_LEFT = 0, HEADSET_EYE_RIGHT = 1 };
enum { HEADSET_CONTROLLER_LEFT = 0x1, HEADSET_CONTROLLER_RIGHT = 0x2, HEADSET_CONTROLLER_TOUCH = 0x3 };

/* Bits of the buttons word. */
enum {
  HEADSET_BUTTON_A = 0x1,
  HEADSET_BUTTON_B = 0x2,
  HEADSET_BUTTON_RIGHT_STICK = 0x4,
  HEADSET_BUTTON_X = 0x100,
  HEADSET_BUTTON_Y = 0x200,
  HEADSET_BUTTON_LEFT_STICK = 0x400,
  HEADSET_BUTTON_MENU = 0x100000 /* the left controller's menu button */
};

/* Status flags of a tracked hand. */
enum { HEADSET_TRACKED_ORIENTATION = 0x1, HEADSET_TRACKED_POSITION = 0x2 };

/* The one swap-chain description the modes make: a 2D texture (type 0) of
 * format 5 (8-bit RGBA, sRGB). */
enum { HEADSET_TEXTURE_2D = 0 };
enum { HEADSET_FORMAT_RGBA8_SRGB = 5 };

/* The eye field-of-view layer. */
enum { HEADSET_LAYER_EYE_FOV = 1 };

/* Meters and a unit quaternion (x, y, z, w) in tracking space: right-handed,
 * y up, the user looking down -z at the start. */
typedef struct Headset_Vector2 { float x, y; } Headset_Vector2;
typedef struct Headset_Vector3 { float x, y, z; } Headset_Vector3;
typedef struct Headset_Quat { float x, y, z, w; } Headset_Quat;
typedef struct Headset_Pose {
  Headset_Quat orientation;
  Headset_Vector3 position;
} Headset_Pose;

/* Field of view as four tangents of the half-angles, each positive. */
typedef struct Headset_Fov { float up, down, left, right; } Headset_Fov;

typedef struct Headset_Size { int w, h; } Headset_Size;
typedef struct Headset_Rect { int x, y, w, h; } Headset_Rect;

/* Opaque handles, made and ended by the layer. */
typedef struct Headset_Session Headset_Session;
typedef struct Headset_Chain Headset_Chain;

/* Graphics adapter of the session (not used by the modes). */
typedef struct Headset_Adapter_Id { unsigned char bytes[8]; } Headset_Adapter_Id;

typedef struct Headset_Desc {
  char manufacturer[64];
  char product_name[64];
  short firmware_major, firmware_minor;
  Headset_Size resolution;  /* both eyes' panels side by side */
  Headset_Fov default_fov[2];
} Headset_Desc;

typedef struct Headset_Eye_Desc {
  Headset_Fov fov;
  Headset_Vector3 eye_offset;  /* head to eye, in the head's frame */
} Headset_Eye_Desc;

typedef struct Headset_Input {
  unsigned buttons;              /* HEADSET_BUTTON_ bits */
  float index_trigger[2];        /* [0] left, [1] right; 0 to 1 */
  float hand_trigger[2];
  Headset_Vector2 thumbstick[2]; /* -1 to 1 */
  unsigned controller_type;      /* connected controllers: HEADSET_CONTROLLER_ bits */
} Headset_Input;

/* A controller has two poses where the runtime tells them apart: where it
 * points from (`hand`: the ray leaves its position along -z, and the modes
 * place the brush, grabs and the menu by it) and where the hand holds it
 * (`grip`: the hand model's place). A runtime with one pose gives it as both.
 * The eyes are the views the runtime locates for that time (canted displays
 * turn them from the head, and a field of view may change from frame to
 * frame); a runtime that locates none leaves eyes_located 0, and the eyes are
 * then the head pose moved by ovr_GetRenderDesc's offsets (ovr_CalcEyePoses)
 * with the fields of view asked for at the start. */
typedef struct Headset_Tracking {
  Headset_Pose head;
  Headset_Pose hand[2];     /* [0] left, [1] right */
  unsigned hand_status[2];  /* HEADSET_TRACKED_ bits */
  Headset_Pose grip[2];
  unsigned grip_status[2];  /* HEADSET_TRACKED_ bits */
  Headset_Pose eye[2];      /* [0] left, [1] right, in tracking space */
  Headset_Fov eye_fov[2];
  int eyes_located;         /* 1: eye and eye_fov hold the runtime's views */
} Headset_Tracking;

typedef struct Headset_Chain_Desc {
  int type;          /* HEADSET_TEXTURE_2D */
  int format;        /* HEADSET_FORMAT_RGBA8_SRGB */
  int array_size;    /* 1 */
  int width, height;
  int mip_levels;    /* 1 */
  int sample_count;  /* 1 */
  int is_static;     /* 0 */
} Headset_Chain_Desc;

typedef struct Headset_Layer_Header {
  int type;        /* HEADSET_LAYER_EYE_FOV */
  unsigned flags;  /* 0 */
} Headset_Layer_Header;

/* Both eyes may name the same chain (one texture, two viewports). */
typedef struct Headset_Eye_Layer {
  Headset_Layer_Header header;
  Headset_Chain* chain[2];
  Headset_Rect viewport[2];
  Headset_Fov fov[2];
  Headset_Pose render_pose[2];
  double sensor_sample_time;
} Headset_Eye_Layer;

/* should_quit and display_lost say that no frame will be shown any more in
 * this session: a mode leaves the headset when it reads either. */
typedef struct Headset_Session_Status {
  int is_visible;    /* the headset shows this application */
  int hmd_mounted;   /* the headset is on the user's head */
  int should_quit;   /* the runtime ended the session (its user quit from the runtime's own menu) */
  int display_lost;  /* the headset is gone: unplugged, the runtime lost it, or submits fail for good */
} Headset_Session_Status;

typedef struct Headset_Perf_Stats {
  double app_gpu_time;  /* seconds the application's latest frame took on the GPU; 0 when unknown */
} Headset_Perf_Stats;

typedef struct Headset_Error_Info {
  int result;
  char text[512];
} Headset_Error_Info;

/* Starts the runtime named by $VORLAN_HEADSET: "sim" (the simulated
 * headset), "openxr" (also when unset) or "none". `params` must be NULL.
 * HEADSET_ERROR_RUNTIME_NOT_FOUND, text "headset runtime not found" (and why
 * after a colon), when the backend or its runtime is missing. Calling it
 * again while started changes nothing and answers 0. */
int ovr_Initialize(const void* params);

/* Opens the session. `adapter` may be NULL. */
int ovr_Create(Headset_Session** session, Headset_Adapter_Id* adapter);

Headset_Desc ovr_GetHmdDesc(Headset_Session* session);
Headset_Eye_Desc ovr_GetRenderDesc(Headset_Session* session, int eye, Headset_Fov fov);
/* Recommended texture size of an eye for `fov` at `pixels_per_display_pixel`. */
Headset_Size ovr_GetFovTextureSize(Headset_Session* session, int eye, Headset_Fov fov,
                                   float pixels_per_display_pixel);

/* `controller_type`: HEADSET_CONTROLLER_TOUCH (or one hand's bit). */
int ovr_GetInputState(Headset_Session* session, unsigned controller_type, Headset_Input* state);

/* Integer properties ("PerfHudMode"). GetInt answers `default_value` when the
 * property is missing; SetInt answers HEADSET_ERROR_NO_ENTRY then. */
int ovr_GetInt(Headset_Session* session, const char* name, int default_value);
int ovr_SetInt(Headset_Session* session, const char* name, int value);

/* Makes `desc->width` × `desc->height` textures in the current OpenGL
 * context; the chain is ended by ovr_DestroyTextureSwapChain (or with its
 * session). */
int ovr_CreateTextureSwapChainGL(Headset_Session* session, const Headset_Chain_Desc* desc,
                                 Headset_Chain** chain);
int ovr_GetTextureSwapChainLength(Headset_Session* session, Headset_Chain* chain, int* length);
int ovr_GetTextureSwapChainCurrentIndex(Headset_Session* session, Headset_Chain* chain, int* index);
/* The GL texture name of entry `index`; owned by the chain. */
int ovr_GetTextureSwapChainBufferGL(Headset_Session* session, Headset_Chain* chain, int index,
                                    unsigned* texture);
/* Hands the current texture to the runtime and moves to the next one. */
int ovr_CommitTextureSwapChain(Headset_Session* session, Headset_Chain* chain);
void ovr_DestroyTextureSwapChain(Headset_Session* session, Headset_Chain* chain);

/* Seconds on the runtime's clock when the next frame will be shown;
 * `frame_index` 0 means the next frame. */
double ovr_GetPredictedDisplayTime(Headset_Session* session, long long frame_index);
/* The runtime's clock in seconds; 0 while no runtime is started. */
double ovr_GetTimeInSeconds(void);

Headset_Tracking ovr_GetTrackingState(Headset_Session* session, double abs_time, int latency_marker);

/* `controller_type` HEADSET_CONTROLLER_LEFT or _RIGHT; `amplitude` 0 to 1,
 * 0 stops. The vibration lasts until the next call for that hand. */
int ovr_SetControllerVibration(Headset_Session* session, unsigned controller_type, float frequency,
                               float amplitude);

/* Shows a frame: `view_scale` must be NULL; `layers` holds `layer_count`
 * (0 or 1) headers, each the start of a Headset_Eye_Layer whose chains were
 * committed for this frame. */
int ovr_SubmitFrame(Headset_Session* session, long long frame_index, const void* view_scale,
                    const Headset_Layer_Header* const* layers, unsigned layer_count);

int ovr_GetSessionStatus(Headset_Session* session, Headset_Session_Status* status);
int ovr_GetPerfStats(Headset_Session* session, Headset_Perf_Stats* stats);

/* Ends the session (and any chain left in it). */
void ovr_Destroy(Headset_Session* session);
/* Ends the runtime (and any session left). */
void ovr_Shutdown(void);

/* The calling thread's last failure: result 0 and "" when none. */
void ovr_GetLastErrorInfo(Headset_Error_Info* info);

/* Eye poses of a frame: each eye keeps the head's orientation; its position
 * is the head position plus its offset turned by the head orientation. */
void ovr_CalcEyePoses(Headset_Pose head, const Headset_Vector3 eye_offsets[2], Headset_Pose eye_poses[2]);

/* Perspective projection of an eye from its four tangents, right-handed
 * (the eye looks down -z), OpenGL clip range (-1 to 1 in depth). `out`
 * receives the 16 values in the order glMultMatrixf takes them, which is
 * also Matrix_4x4's row order for row vectors. */
void Headset_Projection(Headset_Fov fov, float near_z, float far_z, float out[16]);

#ifdef __cplusplus
}
#endif
