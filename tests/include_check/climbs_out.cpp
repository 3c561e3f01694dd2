// A source that reaches a header of another layer by climbing out of its
// folder: the build's include check refuses it (never compiled).
#include </usr/include/stdio.h>

#include "../door/caller_output.h"
#include "pc/memory.h"
