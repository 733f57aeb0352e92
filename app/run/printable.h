#pragma once
// Text for a terminal: what the program prints on standard error may hold bytes from a session
// or a path, and a control byte there (ESC, NUL) would act on the terminal instead of showing.
#include <string>
#include <string_view>

namespace vantorix::app {

// TEXT with every control byte (0x00 to 0x1F, 0x7F) escaped as a session writes it: \n, \r,
// \t, else \xNN. Every other byte is kept.
std::string printable(std::string_view text);

}  // namespace vantorix::app
