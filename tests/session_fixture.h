#pragma once
// Plays session text in-process against the built add-on, and reports what a person would see.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "app/session.h"

namespace vantorix::testing {

struct Run {
  int code = -1;
  std::string out;  // the transcript
  std::string err;  // errors and failed expectations
};

inline Run play(std::string_view text, app::TranscriptFormat format = app::TranscriptFormat::Text) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.format = format;
  o.out = &out;
  o.err = &err;
  Run r;
  {
    app::Session s("test.session", o);
    r.code = s.run(text);
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A session whose every expectation must hold.
#define EXPECT_SESSION_PASSES(text)                                                   \
  do {                                                                                \
    auto run_ = ::vantorix::testing::play(text);                                      \
    EXPECT_EQ(run_.code, 0) << "stderr:\n" << run_.err << "\ntranscript:\n" << run_.out; \
  } while (0)

}  // namespace vantorix::testing
