// A form module whose button's handler asks the host for an object the form does not hold, so
// the host call fails inside the handler.
#include <memory>

#include "host/forms.h"
#include "host/layout.h"
#include "host/module.h"

namespace {
using namespace host::table;

constexpr host::ObjectSpec kPage[] = {{Button, "Fail", "", 300, 300, 1500, 400}};

std::unique_ptr<host::FormCode> create(host::Form self) {
  self.on("Fail", host::EventKind::PushButton, [self](host::UIObject, host::Event&) { self.object("Missing"); });
  return std::make_unique<host::FormCode>();
}

const host::FormDefinition kForm{"FAILS", "Fails", 3000, 2000, true, 3000, 2000, 0, kPage, nullptr, &create};
}  // namespace

VTB_DEFINE_FORM_MODULE(kForm)
