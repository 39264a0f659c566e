// Chains of the OpenXR backend: the modes draw into the layer's own
// textures as on every backend (each eye top row first), and the commit
// copies the current one into the runtime's acquired image turned upside
// down, since OpenXR reads OpenGL images bottom row first.
#include "platform/headset/headset_openxr_internal.h"

namespace headset::openxr {

namespace {

// Passed to own.Make as the length of the layer's own ring. The runtime picks the length of its
// swapchain itself, so the two counts may differ and neither indexes the other.
constexpr int Own_Length = 3;
constexpr XrDuration Image_Wait = 1000000000;  // 1 s

}  // namespace

int Xr_Session::Chain_Create(const Headset_Chain_Desc& desc, Chain** out) {
  // The textures and the two framebuffers made below belong to whichever context is current, and
  // framebuffer names are not shared between contexts, so any context but the session's is refused
  // before anything is made.
  if (glXGetCurrentContext() != context_)
    return Fail(HEADSET_ERROR_NO_GL_CONTEXT, "the swap chain must be made with the session's GLX context current");
  // The unique_ptr frees the object itself on each early return, but the failure branches below
  // still destroy the swapchain and release the textures by hand before they return.
  auto chain = std::make_unique<Xr_Chain>();
  std::string why;
  int code = chain->own.Make(desc, Own_Length, &why);
  if (code != HEADSET_SUCCESS) return Fail(code, why);
  XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  // The commit attaches the image to a draw framebuffer and copies into it, hence both usages. One
  // sample, one face, one layer and one mip level let it be attached as a plain GL_TEXTURE_2D at
  // level 0.
  info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
  info.format = format_;
  info.sampleCount = 1;
  info.width = static_cast<uint32_t>(desc.width);
  info.height = static_cast<uint32_t>(desc.height);
  info.faceCount = 1;
  info.arraySize = 1;
  info.mipCount = 1;
  XrResult r = xrCreateSwapchain(session_, &info, &chain->swapchain);
  if (XR_FAILED(r)) {
    chain->swapchain = XR_NULL_HANDLE;
    (void)chain->own.Release();
    return Fail_Xr(HEADSET_ERROR_CHAIN, "the OpenXR swapchain could not be made", r);
  }
  uint32_t count = 0;
  // The first call, with capacity 0, only asks for the count. The second fills the array, whose
  // elements must already carry their type or the runtime may refuse them.
  r = xrEnumerateSwapchainImages(chain->swapchain, 0, &count, nullptr);
  std::vector<XrSwapchainImageOpenGLKHR> images(count, XrSwapchainImageOpenGLKHR{XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
  if (XR_SUCCEEDED(r) && count > 0)
    r = xrEnumerateSwapchainImages(chain->swapchain, count,
                                   &count, reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data()));
  if (XR_FAILED(r) || count == 0) {
    xrDestroySwapchain(chain->swapchain);
    (void)chain->own.Release();
    return Fail_Xr(HEADSET_ERROR_CHAIN, "the OpenXR swapchain gave no images", r);
  }
  for (const XrSwapchainImageOpenGLKHR& i : images) chain->images.push_back(i.image);
  glGenFramebuffers(1, &chain->read_fbo);
  glGenFramebuffers(1, &chain->draw_fbo);
  chain->timer.Start();
  *out = chain.release();
  return HEADSET_SUCCESS;
}

int Xr_Session::Chain_Length(Chain* chain, int* out) {
  *out = static_cast<Xr_Chain*>(chain)->own.Length();
  return HEADSET_SUCCESS;
}

int Xr_Session::Chain_Index(Chain* chain, int* out) {
  *out = static_cast<Xr_Chain*>(chain)->own.Index();
  return HEADSET_SUCCESS;
}

// The index counts the layer's own textures, from 0 to Length() - 1. The runtime's images are not
// handed out here; only Chain_Commit touches them.
int Xr_Session::Chain_Buffer(Chain* chain, int index, unsigned* texture) {
  const Texture_Chain& own = static_cast<Xr_Chain*>(chain)->own;
  if (index < 0 || index >= own.Length())
    return Fail(HEADSET_ERROR_INVALID_PARAMETER, "the chain has no texture " + std::to_string(index));
  *texture = own.Texture(index);
  return HEADSET_SUCCESS;
}

// OpenXR demands the order acquire, wait, write, release for each image. The ring advances only
// after the release succeeded, so after a failed commit Chain_Index still names the same texture.
int Xr_Session::Chain_Commit(Chain* base) {
  auto* chain = static_cast<Xr_Chain*>(base);
  if (!chain->own.Context_Current())
    return Fail(HEADSET_ERROR_MISUSE, "misuse: a chain was committed without its own OpenGL context current");
  chain->timer.Stop();
  uint32_t index = 0;
  XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  XrResult r = xrAcquireSwapchainImage(chain->swapchain, &acquire, &index);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CHAIN, "no OpenXR image could be acquired", r);
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  wait.timeout = Image_Wait;
  r = xrWaitSwapchainImage(chain->swapchain, &wait);
  // Compared with XR_SUCCESS rather than tested with XR_FAILED, because a timeout comes back as
  // XR_TIMEOUT_EXPIRED, which counts as a success code although the image may not be written yet.
  if (r != XR_SUCCESS) return Fail_Xr(HEADSET_ERROR_CHAIN, "the OpenXR image did not become free", r);
  {
    Gl_State_Keep keep;
    const GLint w = chain->own.Width(), h = chain->own.Height();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, chain->read_fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, chain->own.Current(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, chain->draw_fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, chain->images[index], 0);
    glDisable(GL_FRAMEBUFFER_SRGB);  // the bytes as they are: both images are sRGB
    // A blit is clipped by the scissor box of the draw framebuffer, so a box left on by the caller
    // would copy only part of the picture.
    glDisable(GL_SCISSOR_TEST);
    // The destination's y runs from h to 0, which flips the copy: with h = 1600, source row 0
    // lands in row 1599. Both rectangles have the same size, so GL_NEAREST moves each pixel
    // unchanged.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detached again because a texture attached to a framebuffer that is not bound keeps its
    // storage even after it is deleted.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  r = xrReleaseSwapchainImage(chain->swapchain, &release);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CHAIN, "the OpenXR image could not be handed over", r);
  chain->committed = true;
  chain->own.Advance();
  return HEADSET_SUCCESS;
}

void Xr_Session::Chain_Destroy(Chain* base) {
  auto* chain = static_cast<Xr_Chain*>(base);
  // The swapchain is an OpenXR handle and goes in either case. The names below mean something only
  // in the chain's own context; under another one they could delete unrelated objects.
  if (chain->swapchain != XR_NULL_HANDLE) xrDestroySwapchain(chain->swapchain);
  if (chain->own.Context_Current()) {
    glDeleteFramebuffers(1, &chain->read_fbo);
    glDeleteFramebuffers(1, &chain->draw_fbo);
    chain->timer.Release();
    (void)chain->own.Release();
  }
  // The session keeps a bare pointer to a chain it does not own, so it has to be cleared before
  // the delete.
  if (last_chain_ == chain) last_chain_ = nullptr;
  delete chain;
}

}  // namespace headset::openxr
