// PNG pictures through libpng: the screen capture's second picture, and groxtool's pictures.
#include "files/files.h"
#include "files/fileslocal.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <sys/stat.h>
#include <vector>

namespace {

// Each piece libpng hands over goes to the file's current position; a failed write leaves through
// png_error and pngfail, so it never returns to libpng.
void pngput(png_structp png, png_bytep data, size_t n) {
  const int fd = *static_cast<int*>(png_get_io_ptr(png));
  if (writeall(fd, data, n) != 0) png_error(png, "write failed");
}
void pngflush(png_structp) {}

// libpng's errors unwind to the setjmp below; its warnings are not the user's business
void pngquiet(png_structp, png_const_charp) {}
void pngfail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

int writepng(const char* path, int w, int h, int chans, void (*row)(uint8_t* dst, int y, void* ctx),
             void* ctx, unsigned mode) {
  if (!path || !row || w < 1 || h < 1 || (chans != 3 && chans != 4)) return 1;
  outfile o;
  if (outopen(o, path, mode_t(mode)) != 0) return 1;
  std::vector<uint8_t> line(size_t(w) * size_t(chans));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfail, pngquiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    const int e = errno;   // the failed write's reason, for the caller's message
    png_destroy_write_struct(&png, info ? &info : nullptr);
    errno = e;
    outdrop(o);
    return 1;
  }
  png_set_write_fn(png, &o.fd, pngput, pngflush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, chans == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    row(line.data(), y, ctx);
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return outclose(o) == 0 ? 0 : 1;
}
