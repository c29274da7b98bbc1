#include "core/klogger.h"

#include "platform/engine/log.h"

namespace orlith {

void KLogger::Log(std::string_view message) { engine::Log::Info(message); }
void KLogger::LogError(std::string_view message) { engine::Log::Error(message); }
void KLogger::LogWarning(std::string_view message) { engine::Log::Warning(message); }
void KLogger::LogException(const std::exception& e) { engine::Log::Exception(e); }

KLogger& KLogger::Shared() {
  static KLogger* logger = new KLogger();  // never destroyed: threads may log at exit
  return *logger;
}

}  // namespace orlith
