// The orderly end of every session.
#pragma once

[[noreturn]] void CloseDoor();
