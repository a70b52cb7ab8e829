// The comments pane of the active post.
#include "feed/ZupoListControl.h"

#include "platform/media/MediaPlayer.h"

namespace zupo {

using platform::media::MediaElementState;

void ZupoListControl::Comments_OnTapped()
{
    if (!FeedServices::Current().HasSession()) ShowLoginDialog(LoginSuccessActions::Comments);
    else HandleCommentsTapped(std::nullopt);
}

void ZupoListControl::HandleCommentsTapped(std::optional<bool> open)
{
    if (!_activeZupo) return;
    const bool opening = open.value_or(!IsCommentsActivated());
    SetIsCommentsActivated(opening);
    if (opening) KeepLoopingWhileModalOpen();
    else EndModalLooping();
}

} // namespace zupo
