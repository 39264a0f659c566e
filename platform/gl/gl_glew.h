// Loading OpenGL extensions with GLEW after the first context is current.
#pragma once

// [thread with a current context] Runs glewInit for the current context and
// answers its code (0, GLEW_OK, on success; pass others to
// glewGetErrorString). GLEW is built for GLX here, so on an off-screen
// context glewInit reports that it has no GLX display although it has
// loaded the OpenGL entry points; the layer then checks those and answers
// 0. `note` (may be NULL) receives, once per process, a static text saying
// so, for the caller to show once; otherwise NULL. Without a current
// context answers 1 (GLEW_ERROR_NO_GL_VERSION).
[[nodiscard]] unsigned Gl_Glew_Init(const char** note);
