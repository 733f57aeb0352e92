// The about form's module: its definition for the host.
#include "host/module.h"

#include "about/about_form.h"
#include "about/layout.h"

namespace vantorix::about {

namespace {
// The constructor registers both push handlers, so the object handed to the caller is ready to
// take pushes.
std::unique_ptr<host::FormCode> create(host::Form self) { return std::make_unique<AboutForm>(self); }

// Window and page take their size from the same two constants, 5294 by 2880 twips, and change
// together.
const host::FormDefinition kVantoabt{
    .name = "VANTOABT",
    .title = "About",
    .width = layout::kPageWidth,
    .height = layout::kPageHeight,
    .mouseActivate = true,
    .pageWidth = layout::kPageWidth,
    .pageHeight = layout::kPageHeight,
    .pageColor = host::LightGray,
    .page = layout::page(),
    .picture = nullptr,
    .create = &create,
};
}  // namespace

}  // namespace vantorix::about

VTB_DEFINE_FORM_MODULE(vantorix::about::kVantoabt)
