// The module checker: loads a form module as the host would, in a process of its own, so that a
// module damaged in a way that kills the dynamic loader or its own start-up code kills only this
// process. The host starts it as `vtbmodcheck FD NAME` with the module's private copy open on FD.
// It prints "passed" and exits 0 when the module gives a form the host can build; otherwise it
// prints its reason as its last line, after "refused: ", and exits 1. Any other end is the
// host's to explain.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/emu/module_file.h"

#if defined(__SANITIZE_ADDRESS__)
#define VTB_CHECKER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTB_CHECKER_ASAN 1
#endif
#endif

#if defined(VTB_CHECKER_ASAN)
// A damaged module dies of its own signal here too, which is what the host reports.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FD NAME\n", argv[0]);
    return 2;
  }
  const std::string path = host::emu::privatePath(std::atoi(argv[1]));
  std::string why;
  auto opened = host::emu::openModule(path, argv[2], why);
  std::uint64_t sum = 0;
  if (opened) why = host::emu::readDefinition(*opened->definition, sum);
  if (!why.empty()) {
    std::fprintf(stderr, "%s%s\n", std::string(host::emu::kCheckRefusal).c_str(), why.c_str());
    return 1;
  }
  // The answer comes only now, once the whole definition was read: a module that ends the
  // program before (from its start-up code or its definition) leaves no answer, and no pass.
  // Its clean-up runs at exit, as in the host.
  volatile std::uint64_t kept = sum;
  static_cast<void>(kept);
  std::printf("%s\n", std::string(host::emu::kCheckPassed).c_str());
  return std::fflush(stdout) == 0 ? 0 : 2;
}
