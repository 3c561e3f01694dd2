// The 8254 timer's ports (40h-43h) and port 61h, as far as the speaker
// needs them: channel 2's divisor and mode, the gate and the speaker bit.
// When the speaker turns on, the sysop's terminal rings its bell once.
// Channel 0 keeps the BIOS tick rate whatever is written to it.
#pragma once
#include <cstdint>

namespace pc {

void SpeakerBoot();  // maps the ports; speaker off

bool SpeakerOn();           // gate and speaker data both set
uint16_t SpeakerDivisor();  // channel 2's reload value (0 stands for 65536)

}  // namespace pc
