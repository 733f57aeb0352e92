// A form module that ends the program from its own code: from its start-up code
// (EXIT_AT_START), while its form is made (EXIT_IN_CREATE) or when its form opens
// (EXIT_ON_OPEN). Always with status 0, the status that would pass for success.
#include <cstdlib>
#include <memory>

#include "host/forms.h"
#include "host/module.h"

namespace {
#if defined(EXIT_AT_START)
__attribute__((constructor)) void startUp() { std::exit(0); }
#endif

std::unique_ptr<host::FormCode> create(host::Form self) {
#if defined(EXIT_IN_CREATE)
  std::exit(0);
#endif
#if defined(EXIT_ON_OPEN)
  self.on("", host::EventKind::Open, [](host::UIObject, host::Event&) { std::exit(0); });
#else
  static_cast<void>(self);
#endif
  return std::make_unique<host::FormCode>();
}

const host::FormDefinition kForm{"EXITS", "Exits", 3000, 2000, true, 3000, 2000, 0, {}, nullptr, &create};
}  // namespace

VTB_DEFINE_FORM_MODULE(kForm)
