// platform/toolkit/toolkit_types.h
#pragma once
// Registers the toolkit's engine classes so lookups by class name find them.
// Call once at start-up; repeating it does nothing.

namespace toolkit {

void EnsureToolkitTypes();

}  // namespace toolkit
