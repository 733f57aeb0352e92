#pragma once
// The desktop as the page draws it: every window in screen order with its objects, their places,
// looks and texts, the accessible name of each button, the application window and the transcript.
#include <deque>
#include <string>

#include "host/emu/host.h"

namespace vantorix::app {

// The scene as JSON. The page draws it as it stands and computes no place of its own. TRANSCRIPT
// is the transcript's last lines (UTF-8); NOTICE why the last line did not play to its end.
std::string sceneJson(const host::emu::Host& host, const std::deque<std::string>& transcript,
                      const std::string& notice = {});

// How a person and a screen reader call a button: its caption, or a picture-only button's
// status text.
std::string accessibleName(const host::emu::Node& n);

}  // namespace vantorix::app
