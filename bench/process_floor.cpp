// The floor of a whole `vantorix` process: a program linked as it is (the same libraries, loaded
// whether used or not) that does only what no host could leave out.
//
// vantorix_floor draw FILE.png   loads the toolbar module, asks it for its form, starts fontconfig,
//                                draws a line of text the toolbar's size and writes the PNG
// vantorix_floor run SESSION     loads the toolbar module, asks it for its form and reads the
//                                session file, drawing nothing
//
// scripts/bench-process.sh times each beside the `vantorix` command it stands under.
#include <cairo.h>
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/draw/fonts.h"
#include "host/module.h"

namespace {

int loadModule() {
  const std::string file = std::string(VTB_ADDON_DIR) + "/VANTORIX.FDL";
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = h ? reinterpret_cast<VtbFormModuleEntry>(dlsym(h, VTB_MODULE_ENTRY)) : nullptr;
  if (!entry || !entry(VTB_MODULE_ABI)) {
    std::fprintf(stderr, "vantorix_floor: the module does not load: %s\n", dlerror());
    return 2;
  }
  return 0;
}

int draw(const char* png) {
  // The size of tab 2 drawn at scale 2.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1584, 82);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_paint(cr);
  namespace fonts = vantorix::app::fonts;
  cairo_set_font_face(cr, fonts::fontFace("MS Sans Serif", fonts::Weight::Normal));
  cairo_set_font_size(cr, 16);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 8, 40);
  cairo_show_text(cr, "Align Left  Align Right  Align Top  Align Bottom  Bring to Front  Undo");
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(s, png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return written ? 0 : 2;
}

int run(const char* session) {
  std::ifstream in(session, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  return in.bad() || text.empty() ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantorix_floor draw FILE.png | run SESSION\n");
    return 2;
  }
  if (int bad = loadModule()) return bad;
  const std::string_view what = argv[1];
  if (what == "draw") return draw(argv[2]);
  if (what == "run") return run(argv[2]);
  return 2;
}
