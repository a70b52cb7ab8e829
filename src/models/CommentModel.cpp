/*
 * Derives a comment's display values from its stored fields: ownership from the current session,
 * the time text from Created, and the rich body by handing text, entities and styling to
 * EntityHelper.
 */
#include "models/CommentModel.h"

#include "core/json/TypeTable.h"
#include "models/EntityHelper.h"
#include "models/ModelColors.h"
#include "models/ModelTexts.h"
#include "models/WebSettings.h"

// Saved with the comments pane's state.
ZUPO_REGISTER_TYPE(zupo::CommentModel, "Zupo.Models.CommentModel, Zupo.Windows")

namespace zupo {

bool CommentModel::IsUserComment() const
{
    const auto session = WebSettings::Session();
    const QString author = User() ? User()->UserId() : QString();
    if (!session) return author.isNull() && User();  // compares with none when signed out
    return author == session->UserId;
}

QString CommentModel::CreatedText() const { return ModelTexts::RelativeTime(Created()); }

RichText CommentModel::RichBody() const
{
    RichTextSegment time = RichTextSegment::Run(CreatedText());
    time.FontSize = 14;  // "ExtraSmallFontSize"
    time.FontWeight = 400;
    time.Foreground = ModelColors::ZupoGrayMediumSoftBrush();
    EntityHelper::RichTextOptions options;
    options.FontSize = 15;
    options.FontWeight = 300;
    options.LeadingUser = User();
    options.TrailingRun = time;
    // A null Comment gives one empty run without name or time, because RichTextBlock returns
    // before adding either; an empty but non-null one still gets both.
    return EntityHelper::RichTextBlock(Comment(), Entities(), options);
}

} // namespace zupo
