// A command that only uses the toolbar's face and the bridge: allowed.
#include "commands/zoom.h"

#include "host/forms.h"
#include "toolbar/toolbar.h"
