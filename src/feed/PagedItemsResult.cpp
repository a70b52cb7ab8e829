#include "feed/IncrementalLoadingCollection.h"

#include "web/ApiResult.h"

namespace zupo {

bool PageResultHasError(const ApiResult<void> *result) { return !result || result->HasError(); }

// A page the source gave up: its result now reports an error, so owners treat
// it as a failed page.
void MarkPageCancelled(std::shared_ptr<ApiResult<void>> &result)
{
    if (!result) result = std::make_shared<ErrorApiResult>();
    result->ErrorParsed = std::make_shared<CancellationException>(
        QStringLiteral("IIncrementalSource cancelled in GetPagedItems"));
}

} // namespace zupo
