// The factory profile as the mouse receives it: the encoded button table and
// the first macro slot, in lowercase hex without spaces. The device tests of
// every level compare against these.
#pragma once

namespace defaultimage
{

// Ten entries (function code, three parameter bytes) after the count, then
// the zero tail up to the table's 65 bytes.
inline constexpr char ButtonTableHex[] = "0a"
                                         "01000000"
                                         "02000000"
                                         "03000000"
                                         "1000e000"
                                         "1000e200"
                                         "1000e100"
                                         "11001500"
                                         "08000000"
                                         "13800000"
                                         "0d000000"
                                         "000000000000000000000000000000000000000000000000";

// Slot 0: the default macro (left button down, 6 ms, up, 15 ms, down, 6 ms,
// up), delays in 10 ms units.
inline constexpr char MacroSlotHex[] = "810101060100010101060200810101060100010101";

} // namespace defaultimage
