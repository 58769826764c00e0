#pragma once
// libjpeg reports failures through callbacks that must not return. They jump
// back to the one guarded call of the codec, which turns the jump into an
// exception; the message is kept here for it. Include after jpeglib.h.
#include <csetjmp>

namespace image::jpeg_errors {

struct ErrorState {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX]{};
  // The first warning that left the picture whole, and how many came.
  char note[JMSG_LENGTH_MAX]{};
  int notes = 0;
  // Set while the segments before the picture data are read.
  bool inHeader = false;
};

inline ErrorState& StateOf(j_common_ptr cinfo) { return *static_cast<ErrorState*>(cinfo->client_data); }

[[noreturn]] inline void FailWithMessage(j_common_ptr cinfo) {
  ErrorState& state = StateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, state.message);
  std::longjmp(state.jump, 1);
}

inline void StaySilent(j_common_ptr) {}

}  // namespace image::jpeg_errors
