#include "platform/engine/name_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>

#include "platform/engine/log.h"

namespace engine {

namespace {

icu::Collator* RootCollator() {
  static std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
      Log::Error(std::string("name comparison: no root collator (") + u_errorName(status) + "), comparing bytes");
      c.reset();
    }
    return c;
  }();
  return collator.get();
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  if (icu::Collator* c = RootCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  const int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace engine
