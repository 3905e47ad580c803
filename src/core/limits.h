#pragma once
// Bounds shared by every reader of instrument data.
#include <cstddef>

namespace dz {

// The most one transfer (or one flight file) may hold. The longest flight an instrument can
// record is far below this; anything larger is a flooding line or not a flight at all, and
// collecting it would only eat the machine's memory.
inline constexpr std::size_t kMaxTransferBytes = 8u * 1024u * 1024u;

// The most one waypoint or lift reception may take, frames and whatever else comes, counted
// from "download" (or from a record sent, for its answer) on. That is about 16,000 points of
// 31 or 33 bytes, far more than an instrument holds, and the list they make still saves and
// loads again; a line that sends more floods, whether it waits for acknowledgements or not.
inline constexpr std::size_t kMaxPointReceptionBytes = 512u * 1024u;

} // namespace dz
