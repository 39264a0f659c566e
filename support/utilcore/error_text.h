// Texts of failed calls, printed after the message that names the call.
//
// Each answer is either a constant text or a text in storage of the calling
// thread, valid until that thread's next call of the same function; the caller
// never frees it. Never NULL.
#pragma once

// Longest text in a thread's storage, terminator included.
constexpr unsigned Error_Text_Small = 256;

// [any thread] The C library's text for the error number `errnum` (errno).
const char* Error_Perror(int errnum);

// [any thread] The text of a system error code. On Linux the system's codes
// are errno values (what a failed system call leaves in errno), so this is
// the C library's text followed by the code: "No such file or directory
// (code 2)".
const char* Error_Windows(int code);

// [any thread] The name of an OpenGL error code as glGetError gives it:
// "GL_INVALID_ENUM" for 0x0500 ... "GL_OUT_OF_MEMORY" for 0x0505,
// "GL_INVALID_FRAMEBUFFER_OPERATION" for 0x0506, "GL_NO_ERROR" for 0, and
// "unknown OpenGL error 0x%X" for any other code. No OpenGL library needed.
const char* Error_OpenGL(unsigned code);
