#pragma once
// Early reflections by the image method. The source is mirrored in the walls of a shoebox room
// (image indices e along the length, i across, j in height); each image arrives at two ears
// 0.18 m apart after its distance / 343 m/s, with gain reflectivity^order / distance, a share
// of it crossing to the other ear, and a low-pass share that grows with time and order. The
// set is normalised so the louder ear's summed squared gains are 0.58^2.
//
// imageSourceTaps: the 46 images of orders 1..3 plus the room's three reflectors (49 taps),
// computed whenever the reverb's shape moves (on the audio thread: no allocation).
// realRoomTaps: the fixed studio of the "ROOM" algorithm, orders 1..4 (66 images), earliest 64
// kept; built once with the algorithm table.
#include <array>
#include <cstdint>
#include <vector>

#include "dsp/constants.h"
#include "fx/reverb/reverb_algorithm.h"
#include "fx/reverb/room_shape.h"

namespace ov {

inline constexpr int32_t kShapeTapCount = 49;
inline constexpr int32_t kRealRoomTapCount = 64;
inline constexpr double kEarOffset = 0.09;  // m, each ear from the listener's x

std::array<EarlyTap, kShapeTapCount> imageSourceTaps(const RoomShape& room);

// Every image of orders 1..4 of the fixed room, sorted by arrival (left + right, stable),
// before the cut to 64 and the normalisation: for checks of what the cut drops.
std::vector<EarlyTap> realRoomImages();
std::vector<EarlyTap> realRoomTaps();

}  // namespace ov
