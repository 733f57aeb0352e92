#pragma once
// The about form VANTOABT. Its only code is the push handlers of its two buttons.
#include "host/forms.h"
#include "host/layout.h"

namespace vantorix::about {

class AboutForm : public host::FormCode {
 public:
  explicit AboutForm(host::Form self);

 private:
  host::Form form_;
};

}  // namespace vantorix::about
