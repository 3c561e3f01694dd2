# Fails when a source of a layer includes by a name that climbs out of its
# folder ("../door/caller_output.h") or starts at the root: such a name
# reaches headers the layer's include path does not offer, so the layers'
# order would hold only by habit. Run by the build as
#   cmake -DFILES=<file listing the sources> -DSTAMP=<stamp> -P include_check.cmake
file(STRINGS ${FILES} sources)
set(climbs "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*[.][.]|/)")
set(found)
foreach(source ${sources})
  file(STRINGS ${source} bad REGEX "${climbs}")
  if(NOT bad)
    continue()
  endif()
  # Rare: only then the lines are counted, for the message.
  file(READ ${source} content)
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${climbs}")
      string(STRIP "${line}" line)
      list(APPEND found "${source}:${number}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "an include climbs out of its layer's folder (name the header as layer/header.h):\n${found}")
endif()
file(TOUCH ${STAMP})
