// Hex helpers for the simulator tests: the device tests' hex scripting under
// the names the simulator tests use.
#pragma once

#include "hexbytes.h"

namespace simtest
{

using Bytes = std::vector<std::uint8_t>;
using hexbytes::hex;
using hexbytes::padded;

} // namespace simtest
