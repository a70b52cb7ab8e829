#include "feed/IncrementalLoadingCollection.h"

namespace zupo {

// PENDING: the web result type; until it is here a page without a result is a failed page.
bool PageResultHasError(const ApiResult<void> *result) { return result == nullptr; }
void MarkPageCancelled(std::shared_ptr<ApiResult<void>> &) {}

} // namespace zupo
