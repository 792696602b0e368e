#pragma once
// The cabinet's air room as data: five rectangular rooms a pair of room microphones can stand
// in, and their early reflections by the image method (every image source up to two reflections
// per axis). A tap is a delay behind the direct sound, in samples, a gain relative to the direct
// sound and whether it took one reflection or more. Each receiver of the pair (0 left or mono,
// 1 right: 0.21 m apart sideways, 0.055 m in depth) keeps its 18 loudest taps, normalised to
// unit power. Room 0 is the shipped room; the four segments between neighbouring rooms pair
// each image with itself in the next room (by its lattice key), so a morph slides every
// reflection from one room to the next. Everything here runs at prepare time.
#include <cstdint>

namespace ov {

struct AirRoom {
    double dims[3];  // x (left-right), y (depth; the cabinet stands near y = 0), z (height), m
    double cab[3];   // the cabinet
    double mic[3];   // the centre of the microphone pair
    double reflect;  // wall reflectivity
    double pairHalf; // half the pair's spacing along x
    double stagger;  // half the pair's offset along y
    int32_t extent;  // lattice extent of the image enumeration
};

namespace cab_detail {
inline constexpr int32_t kAirRoomCount = 5;
// TRACKING, TILED BATH, CISTERN, WAREHOUSE, TUNNEL: the rooms at `cab_room_shape` 0, 0.25, 0.5,
// 0.75 and 1.
extern const AirRoom kAirRooms[kAirRoomCount];
// Their names, as the editor's room plan prints them.
extern const char* const kAirRoomNames[kAirRoomCount];
}  // namespace cab_detail

inline constexpr int32_t kAirMaxTaps = 18;
inline constexpr int32_t kRoomShapeSlots = 36;
inline constexpr int32_t kRoomShapeSegments = 4;
inline constexpr double kAirMaxDelaySec = 0.25;

struct AirTap {
    int32_t delay = 0;  // samples
    float gain = 0.0f;
    int32_t higherOrder = 0;
};

struct KeyedAirTap {
    int32_t key = 0;  // the image's six lattice indices
    double delay = 0.0;
    float gain = 0.0f;
    int32_t higherOrder = 0;
};

struct RoomShapeSlot {
    int32_t key = 0;
    double delayA = 0.0, delayB = 0.0;
    float gainA = 0.0f, gainB = 0.0f;
    int32_t higherOrder = 0;
};

// The room line: the smallest power of two >= ceil(0.25 x rate) + 2 x ceil(32 x rate / 48000) + 6,
// at least 256 (16384 at 44.1 and 48 kHz).
int32_t airRoomLineLength(double rate);
// The drift guard 32 x rate / 48000 samples, and the tap guard ceil(drift guard) + 2.
double airDriftGuard(double rate);
int32_t airTapGuard(double rate);

// The room's taps for a receiver with guard < delay < lineLength - guard: the 18 loudest,
// unit power, first-order taps first, each group by delay. Returns the count.
int32_t buildAirTaps(const AirRoom& room, int32_t receiver, double rate, int32_t lineLength, int32_t guard,
                     AirTap out[kAirMaxTaps], int32_t& firstOrder);

// The same for the morph, keyed, within guard < delay < window - guard; exact keeps the rounded
// delays (the shipped room, so shape 0 plays exactly its taps), else fractional ones.
int32_t buildKeyedAirTaps(const AirRoom& room, int32_t receiver, double rate, int32_t window, int32_t guard,
                          bool exact, KeyedAirTap out[kAirMaxTaps], int32_t& firstOrder);

// The union of rooms A and B's taps, matched by key (a tap missing in one room has gain 0 there
// and the other room's delay), first-order slots first, by key; at most 36.
int32_t buildRoomShapeSegment(const AirRoom& a, const AirRoom& b, int32_t receiver, double rate, int32_t window,
                              int32_t guard, bool exact, RoomShapeSlot out[kRoomShapeSlots], int32_t& firstOrder);

// Delays and gains at fraction u between the segment's rooms, gains normalised to unit power.
void morphRoomTaps(const RoomShapeSlot* slots, int32_t n, double u, float* delays, float* gains);

// Scales gains to unit power (all 0 when their power is at most 1e-12).
void normaliseTapPower(float* gains, int32_t n);

}  // namespace ov
