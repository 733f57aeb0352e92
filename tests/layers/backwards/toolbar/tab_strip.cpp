// A toolbar unit that reaches into commands/: the include the layer check must refuse.
#include "commands/zoom.h"
#include "host/forms.h"
