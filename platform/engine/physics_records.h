// platform/engine/physics_records.h
#pragma once
// The records that physics and memory callbacks carry. Declared so those callbacks
// have their shapes; there is no physics simulation behind them, so only the fields
// that name what a record is about are here. Plain values, copied freely.

#include <cstdint>
#include <vector>

namespace engine {

// The physics scene a callback is about.
struct PhysicsScene {
  int32_t handle = 0;
};

// A pair of colliders in contact, whose contact points a callback may change.
struct ModifiableContactPair {
  int32_t colliderInstanceId = 0;
  int32_t otherColliderInstanceId = 0;
};
using ModifiableContactPairs = std::vector<ModifiableContactPair>;

// The bodies of a group of contact pairs.
struct ContactPairHeader {
  int32_t bodyInstanceId = 0;
  int32_t otherBodyInstanceId = 0;
};
using ContactPairHeaders = std::vector<ContactPairHeader>;

// How the application's memory use changed (the low-memory family of notices).
struct MemoryUsageChange {
  int32_t memoryUsage = 0;
};

}  // namespace engine
