#pragma once
// Form modules: a module file is a shared library with one C entry point that gives the form's
// definition. Each file is read once per open and compared with the module loaded from it
// before; new bytes are checked, copied where nothing can change them, and loaded first in a
// checker process of their own (unless a checker of this build passed the same bytes before),
// so that a damaged module that kills the dynamic loader kills the checker and not the host. A
// module, once loaded, stays loaded for the life of the process, whatever happens to its file,
// and the same bytes met again in the process (at any path, by any host) take that module.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/emu/check_cache.h"
#include "host/layout.h"

namespace host::emu {

class ModuleLoader {
 public:
  struct Loaded {
    std::shared_ptr<void> module;  // the module the definition and the form's code live in
    const FormDefinition* definition = nullptr;
  };
  ~ModuleLoader();

  // The module's form, or nothing with WHY set to a reason a person can read. The same bytes at
  // the same path give the module loaded before; changed bytes are checked and loaded afresh.
  std::optional<Loaded> load(const std::filesystem::path& file, std::string& why);
  void clear() { known_.clear(); }

 private:
  // What a path's bytes last gave: the module loaded from them, and the checker's last refusal.
  struct Known {
    std::optional<Loaded> loaded;
    std::string_view image;  // the loaded module's sealed private copy, mapped: what the file is compared with
    Digest refusedDigest{};
    std::string refused;
  };
  std::map<std::string, Known> known_;  // by absolute path
};

// Forgets which versions this process has loaded (they stay mapped): the next load of any bytes
// makes a copy of its own, as a new process would. For tests in which a loader stands for one.
void forgetLoadedVersions();

}  // namespace host::emu
