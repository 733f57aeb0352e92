#pragma once
// Form modules: a module file is a shared library with one C entry point that gives the form's
// definition. Each file is checked before the dynamic loader maps it and stays loaded while any
// form of it is open.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/layout.h"

namespace host::emu {

class ModuleLoader {
 public:
  struct Loaded {
    std::shared_ptr<void> module;  // keeps the library mapped
    const FormDefinition* definition = nullptr;
  };
  ~ModuleLoader();

  // The module's form, or nothing with WHY set to a reason a person can read.
  std::optional<Loaded> load(const std::filesystem::path& file, std::string& why);
  void clear() { modules_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<void>> modules_;
};

}  // namespace host::emu
