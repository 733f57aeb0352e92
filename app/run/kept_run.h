#pragma once
// A session played with its host kept as the session left it (nothing is closed at the end), for
// a look at the objects afterwards: `vantorix names` reads the toolbar so, and so do the tests.
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "app/run/session.h"

namespace vantorix::app {

class KeptRun {
 public:
  // OPTIONS name the add-on folder, a root, a format; the streams are the run's own.
  explicit KeptRun(std::string_view text, SessionOptions options, std::string fileName = "kept.session") {
    options.out = &out_;
    options.err = &err_;
    options.closeAtEnd = false;
    session_ = std::make_unique<Session>(std::move(fileName), std::move(options));
    code_ = session_->run(text);
  }
  KeptRun(const KeptRun&) = delete;
  KeptRun& operator=(const KeptRun&) = delete;

  int code() const { return code_; }
  std::string out() const { return out_.str(); }  // the transcript
  std::string err() const { return err_.str(); }
  host::emu::Host& host() { return session_->host(); }

 private:
  std::ostringstream out_, err_;
  std::unique_ptr<Session> session_;
  int code_ = -1;
};

}  // namespace vantorix::app
