#pragma once
// ln(1 + e^-1) in single precision, computed as logf(1 + expf(-1)): the softplus curve's value
// at -1. The envelope follower shifts its softplus rectifier by it so that silence reads
// exactly 0; computing the follower's softplus in the same float form keeps that exact.
namespace ov {

inline constexpr float kSoftplusNeg1 = 0x1.40c7aap-2f;  // 0.313261658

}  // namespace ov
