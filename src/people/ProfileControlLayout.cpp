// The header of the profile control: the width band of the tab strip and the
// follow buttons, the padding that keeps the grid below the header, and the
// collapse that follows the shown tab's list (the view binds the header to
// Collapse(scroll position of the list named by CollapseSource)).
#include "people/ProfileControl.h"

#include "models/ZupoUserModel.h"
#include "settings/ApplicationSettings.h"

namespace zupo {

void ProfileControl::Current_SizeChanged(double windowWidth)
{
    _windowWidth = windowWidth;
    if (IsActive) HandleSizeChanged();
}

void ProfileControl::HandleSizeChanged()
{
    const double w = _windowWidth;
    const double c = CurrentWidth;
    bool set = false;
    if (w <= WidthBand && (c > WidthBand || c == 0)) {
        SetNavTabMargin(Thickness{0, 0, 31, 0});
        set = true;
    } else if (w > WidthBand && c <= WidthBand) {
        SetNavTabMargin(Thickness{0, 0, 66, 0});
        set = true;
    }
    CurrentWidth = w;
    const QString me = ApplicationSettings::Current().UserId();
    if (set && (!_user || _user->UserId() != me)) UpdateFollowAndBlockButtonDisplay();
}

void ProfileControl::BioArea_OnSizeChanged(double bioAreaHeight, double descriptionHeight)
{
    SetGridViewPadding(Thickness{16, bioAreaHeight, 0, 0});
    _descriptionHeight = descriptionHeight;
    // The collapse runs on with the new height, on the list it follows.
    if (CollapseSource() >= 0) StartAnimations(GetScrollProperties(), descriptionHeight);
}

int ProfileControl::GetScrollProperties() const
{
    switch (CurrentTab) {
    case Posts:
    case Likes: return Posts;
    case Followers: return Followers;
    case Following: return Following;
    }
    return -1;
}

void ProfileControl::StartAnimations(int source, double offset)
{
    if (source < 0) return;
    SetCollapseOffset(offset);
    SetCollapseSource(source);
}

void ProfileControl::StopAnimations() { SetCollapseSource(-1); }

} // namespace zupo
