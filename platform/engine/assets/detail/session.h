// platform/engine/assets/detail/session.h
#pragma once
// Ties the asset side to the live Player: its input stage steps the pending
// operations, and when it ends the open packages and the store's objects go.

namespace engine::detail {

// Hooks into the live Player once (no-op without one or off the main thread).
void EnsureAssetSession();

// Called when the Player ends; each lives with the state it clears.
void UnloadAllBundlesAtSessionEnd();
void ForgetStoreAtSessionEnd();
void DropPendingOperationsAtSessionEnd();

}  // namespace engine::detail
