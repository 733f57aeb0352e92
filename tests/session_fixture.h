#pragma once
// Plays session text in-process against the built add-on, and reports what a person would see.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "app/run/kept_run.h"
#include "app/run/session.h"

namespace vantorix::testing {

struct Run {
  int code = -1;
  std::string out;             // the transcript
  std::string err;             // errors and failed expectations
  std::filesystem::path root;  // drive C: as the session had it
};

// OPTIONS may name a root, a viewer or another add-on folder; the streams are the fixture's.
inline Run play(std::string_view text, app::SessionOptions options = {}) {
  std::ostringstream out, err;
  if (options.addonDir.empty()) options.addonDir = VTB_ADDON_DIR;
  options.out = &out;
  options.err = &err;
  Run r;
  {
    app::Session s("test.session", options);
    r.code = s.run(text);
    r.root = s.root();
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

inline Run play(std::string_view text, app::TranscriptFormat format) {
  app::SessionOptions options;
  options.format = format;
  return play(text, options);
}

// A run whose host is kept for a look afterwards, on the built add-on unless OPTIONS name another.
class Kept : public app::KeptRun {
 public:
  explicit Kept(std::string_view text, app::SessionOptions options = {})
      : app::KeptRun(text, withAddon(std::move(options)), "test.session") {}
  Kept(std::string_view text, app::TranscriptFormat format) : Kept(text, formatted(format)) {}

 private:
  static app::SessionOptions withAddon(app::SessionOptions o) {
    if (o.addonDir.empty()) o.addonDir = VTB_ADDON_DIR;
    return o;
  }
  static app::SessionOptions formatted(app::TranscriptFormat format) {
    app::SessionOptions o;
    o.format = format;
    return o;
  }
};

// A session whose every expectation must hold.
#define EXPECT_SESSION_PASSES(text)                                                      \
  do {                                                                                   \
    auto run_ = ::vantorix::testing::play(text);                                         \
    EXPECT_EQ(run_.code, 0) << "stderr:\n" << run_.err << "\ntranscript:\n" << run_.out; \
  } while (0)

}  // namespace vantorix::testing
