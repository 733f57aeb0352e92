#pragma once
// The one C entry point of a form module file.
#include "host/layout.h"

#define VTB_MODULE_ABI 1
#define VTB_MODULE_ENTRY "vtbFormModule"

extern "C" {
// Returns the module's form, or nullptr when ABIVERSION is not one the module speaks.
typedef const host::FormDefinition* (*VtbFormModuleEntry)(int abiVersion);
}

#define VTB_DEFINE_FORM_MODULE(definition)                                                                      \
  extern "C" __attribute__((visibility("default"))) const host::FormDefinition* vtbFormModule(int abiVersion) { \
    return abiVersion == VTB_MODULE_ABI ? &(definition) : nullptr;                                              \
  }
