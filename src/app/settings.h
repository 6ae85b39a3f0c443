// Decisions of the settings screen, shared with its tests.
#pragma once

#include <cstdint>
#include <string>

// The free-space card's text: one digit after the point and " GiB free", or "Unavailable".
std::string freeSpaceText(bool known, std::uint64_t bytes);
// The stabilisation strength under the pointer's x on the slider, 0 to 100.
int strengthAt(int x);
