#pragma once
// Opening forms, reports and scripts that live in files on the drive, and making a window from
// a form's definition: its tree of objects (a multi-record object's rows from its table), its
// code, and its open events. Each refusal leaves the host's last error in the host's words.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/emu/tree.h"
#include "host/emu/window.h"
#include "host/layout.h"

namespace host::emu {

class Host;

class FormLoader {
 public:
  explicit FormLoader(Host& host) : host_(host) {}
  FormLoader(const FormLoader&) = delete;
  FormLoader& operator=(const FormLoader&) = delete;

  // Opens a form by name (module or plain form); the window, or nothing with the host's last
  // error set.
  Window* openForm(std::string_view name);
  Window* openReport(std::string_view name);
  // Opens a form from a definition in hand (a module's, or one made for measurements).
  Window* openDefinition(const FormDefinition& definition, std::string_view hostName,
                         std::shared_ptr<void> module = nullptr);
  bool scriptLoadable(std::string_view name);

 private:
  Window* openModuleForm(const std::filesystem::path& file, std::string_view hostName);
  // The real file behind a user's form, report or script, or nothing with the reason set.
  std::optional<std::filesystem::path> userFile(std::string_view name, const std::string& why, std::string_view kind,
                                                std::initializer_list<std::string_view> extensions);
  std::vector<std::string> tableRows(const RecordBinding& binding);
  void buildTree(Window& w, Node& parent, std::span<const ObjectSpec> specs, const std::vector<std::string>* rows,
                 int rowIndex);

  Host& host_;
};

}  // namespace host::emu
