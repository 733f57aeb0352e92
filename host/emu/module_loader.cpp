#include "host/emu/module_loader.h"

#include <dlfcn.h>

#include "host/emu/module_file.h"
#include "host/module.h"

namespace host::emu {

namespace fs = std::filesystem;

namespace {
struct ModuleFile {
  void* handle = nullptr;
  ~ModuleFile() {
    if (handle) dlclose(handle);
  }
};
}  // namespace

ModuleLoader::~ModuleLoader() = default;

std::optional<ModuleLoader::Loaded> ModuleLoader::load(const fs::path& file, std::string& why) {
  std::string key = fs::absolute(file).string();
  std::shared_ptr<void> module;
  if (auto it = modules_.find(key); it != modules_.end()) {
    module = it->second;
  } else {
    if (std::string bad = checkModuleFile(file); !bad.empty()) {
      why = "not a form module (" + bad + ")";
      return std::nullopt;
    }
    dlerror();
    void* h = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* e = dlerror();
      why = std::string("not a form module (") + (e ? e : "unknown loader error") + ")";
      return std::nullopt;
    }
    auto holder = std::make_shared<ModuleFile>();
    holder->handle = h;
    module = holder;
    modules_[key] = module;
  }
  void* handle = static_cast<ModuleFile*>(module.get())->handle;
  auto entry = reinterpret_cast<VtbFormModuleEntry>(dlsym(handle, VTB_MODULE_ENTRY));
  if (!entry) {
    why = "the module file has no form entry point";
    return std::nullopt;
  }
  const FormDefinition* def = entry(VTB_MODULE_ABI);
  if (!def || !def->create) {
    why = "the module speaks another version of the host";
    return std::nullopt;
  }
  return Loaded{module, def};
}

}  // namespace host::emu
