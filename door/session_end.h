// The orderly end of every session.
#pragma once

namespace door {

[[noreturn]] void CloseDoor();

}  // namespace door
