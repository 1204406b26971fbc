#include "picture/jpeg_check.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "picture/decode_limit.h"

namespace picture {
namespace {

// Errors, and warnings of corrupt or missing data, jump back out of
// libjpeg at once: nothing after the first one is worth decoding.
struct ErrorTrap {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void OnError(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  longjmp(trap->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);  // trace messages (level >= 0) pass
}

void Silent(j_common_ptr) {}

// Only plain C data lives here: a longjmp passes over this frame.
bool Decode(const unsigned char* data, unsigned long size, ErrorTrap* trap, JDIMENSION* width,
            JDIMENSION* height, bool* started) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&trap->mgr);
  trap->mgr.error_exit = OnError;
  trap->mgr.emit_message = OnMessage;
  trap->mgr.output_message = Silent;
  if (setjmp(trap->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  *width = cinfo.image_width;
  *height = cinfo.image_height;
  if (!DecodeSizeProblem(cinfo.image_width, cinfo.image_height).empty()) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  *started = true;
  jpeg_start_decompress(&cinfo);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
  jpeg_finish_decompress(&cinfo);  // reads on to the end marker
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool LooksLikeJpeg(std::string_view file) { return file.substr(0, 3) == "\xFF\xD8\xFF"; }

std::string JpegProblem(std::string_view file, bool* too_large) {
  *too_large = false;
  ErrorTrap trap;
  JDIMENSION width = 0, height = 0;
  bool started = false;
  const bool decoded = Decode(reinterpret_cast<const unsigned char*>(file.data()),
                              static_cast<unsigned long>(file.size()), &trap, &width, &height, &started);
  if (decoded && !started) {
    *too_large = true;
    return DecodeSizeProblem(width, height);
  }
  if (!decoded) return "the JPEG data is cut or corrupt (" + std::string(trap.message) + ")";
  return {};
}

}  // namespace picture
