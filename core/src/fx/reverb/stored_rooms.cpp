// The four stored rooms of the reverb's shape control, one row each: length, width, height;
// source x, y, z; listener x, y, z; wall reflectivity; three reflectors (x, y, gain); eight
// line-length scales; 0.
#include "fx/reverb/room_shape.h"

namespace ov {

const double kStoredRooms[kStoredRoomCount][kStoredRoomValues] = {
    // studio
    {7.4, 5.8, 3.2, 2.15, 1.55, 1.35, 5.15, 4.05, 1.28, 0.73,
     3.7, 2.9, 0.0, 3.7, 2.9, 0.0, 3.7, 2.9, 0.0,
     1.02, 0.97, 1.03, 0.98, 1.01, 0.99, 1.02, 0.98, 0.0},
    // long corridor
    {14.0, 3.4, 2.8, 2.0, 1.7, 1.4, 9.5, 1.7, 1.3, 0.8,
     5.5, 0.6, 0.3, 7.0, 2.8, 0.0, 7.0, 1.7, 0.0,
     1.28, 0.76, 1.25, 0.78, 1.3, 0.75, 1.22, 0.8, 0.0},
    // chamber with columns
    {6.4, 6.0, 5.2, 3.2, 1.6, 1.5, 3.2, 4.6, 1.3, 0.68,
     1.6, 3.0, 0.5, 4.8, 3.0, 0.5, 3.2, 2.2, 0.4,
     0.93, 1.06, 0.95, 1.04, 0.97, 1.02, 0.92, 1.07, 0.0},
    // hall with balcony fronts
    {18.0, 13.0, 8.5, 9.0, 2.5, 1.6, 9.0, 10.5, 1.3, 0.6,
     4.5, 8.0, 0.35, 13.5, 8.0, 0.35, 9.0, 6.5, 0.0,
     0.72, 1.35, 0.8, 1.28, 0.7, 1.32, 0.76, 1.25, 0.0},
};

}  // namespace ov
