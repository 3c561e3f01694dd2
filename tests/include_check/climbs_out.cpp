// A source that reaches a header of another layer by climbing out of its
// folder: the build's include check refuses it (never compiled).
#include "pc/memory.h"
#  include "../door/caller_output.h"
#include </usr/include/stdio.h>
