// host/lua/crc32_binding.h
#pragma once
// The script class "Zorv.Security.CRC32": the checksum functions of the utility
// library and its polled worker, for Lua. Registered once at start-up from the script
// host's list of bindings; main state only.
//
// Bytes arrive as Lua strings; "New" with one string takes it as a file name, with
// (string, from, count) as bytes. "Table" is a Lua array (1-based) of the 256 table
// entries; "thread" is true while the worker's thread runs.

#include "platform/engine/object.h"
#include "platform/script/lua.h"
#include "util/security/crc32.h"

namespace orlith {

// The script-side face of a worker: an engine object, so the binding layer gives it
// identity and a class; it owns the worker, whose thread owns what it reads.
class Crc32Worker : public engine::Object {
  ENGINE_OBJECT(Crc32Worker, engine::Object)

 public:
  Crc32Worker() = default;
  void Start(std::unique_ptr<zorv::security::CRC32> worker) { worker_ = std::move(worker); }
  const zorv::security::CRC32* worker() const { return worker_.get(); }

 private:
  std::unique_ptr<zorv::security::CRC32> worker_;
};

// Registers the class in the global module of L.
void RegisterCrc32(lua_State* L);

}  // namespace orlith
