// "OK" closes the about form; "View Readme" opens the readme in the word processor.
#include "about/about_form.h"

#include <string>
#include <string_view>

#include "host/dialogs.h"
#include "host/event.h"

namespace vantorix::about {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
constexpr std::string_view kReadmeAlias = "VTB";
constexpr std::string_view kWordProcessor = "write";
constexpr std::string_view kReadmeDocument = "\\readme.wri";

void viewReadme() {
  std::string directory = host::getAliasPath(kReadmeAlias);
  // Program and document go as two arguments with no shell between, so a blank or a quote in
  // the directory stays part of the path. Nothing is checked: an unknown alias, a missing
  // document or a program that will not start are for the host and the program to report.
  host::execute({std::string(kWordProcessor), directory + std::string(kReadmeDocument)});
}
}  // namespace

AboutForm::AboutForm(host::Form self) : form_(self) {
  form_.on("lower box.OK", EventKind::PushButton, [this](UIObject, Event&) { form_.close(); });
  form_.on("lower box.View Readme", EventKind::PushButton, [](UIObject, Event&) { viewReadme(); });
}

}  // namespace vantorix::about
