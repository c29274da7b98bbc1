/*
 * Holds the sink in one atomic pointer, which each log call loads once, so removal between test
 * and use cannot yield null.
 */
#include "util/logger.h"

#include <atomic>

namespace zorv::util {
namespace {
std::atomic<IKLogger*> gSink{nullptr};
}  // namespace

IKLogger* KLogger::Logger() { return gSink.load(std::memory_order_acquire); }

// A call already under way may still use the replaced sink.
IKLogger* KLogger::SetLogger(IKLogger* sink) {
  return gSink.exchange(sink, std::memory_order_acq_rel);
}

void KLogger::Log(std::string_view message) {
  if (IKLogger* sink = Logger()) sink->Log(message);
}

void KLogger::LogError(std::string_view message) {
  if (IKLogger* sink = Logger()) sink->LogError(message);
}

}  // namespace zorv::util
