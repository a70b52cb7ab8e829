/*
 * Builds a tag's post count text: the exact count picks the string, the shortened count fills it.
 */
#include "models/ZupoTagModel.h"

#include "models/ModelTexts.h"

namespace zupo {

QString ZupoTagModel::FormattedPostCount() const
{
    const QString format =
        ModelTexts::Get(PostCount() == 1 ? QStringLiteral("profile_posts_one") : QStringLiteral("profile_posts_other"));
    return ModelTexts::Format(format, ModelTexts::ShortCount(PostCount()));
}

} // namespace zupo
