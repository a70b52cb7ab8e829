#pragma once
// The two pages around the profile control: ProfilePage shows any user and
// can be pinned to the launcher; MePage shows the signed-in user's own
// profile. Both take a ProfileNavigationViewModel, activate the control when
// shown and save and clear it when left.

#include <QCoro/QCoroTask>

#include "app/application/NeighbourServices.h"
#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "people/ProfileControl.h"

namespace zupo {

class ProfileNavigationViewModel;

class ProfilePage : public BasePage, public IPinnable
{
    Q_OBJECT
    Q_PROPERTY(QObject *Profile READ ProfileObject CONSTANT)
    ZUPO_PROPERTY(bool, IsLoading)
public:
    static constexpr const char *TypeName = "Zupo.Views.ProfilePage";

    explicit ProfilePage(QObject *parent = nullptr);

    QString UserId;
    bool IsFinishedLoading = false;
    ProfileControl *Profile() const { return _profile; }
    QObject *ProfileObject() const { return _profile; }
    ProfileNavigationViewModel *NavigationParameter() const;

    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);
    QCoro::Task<bool> TogglePin() override;

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    ProfileControl *_profile;
    quint64 _showing = 0; // counts the page's showings and leavings (see LoadStateAsync)
};

class MePage : public BasePage, public IEventHandler<SigningOut>, public IEventHandler<LoggedIn>
{
    Q_OBJECT
    Q_PROPERTY(QObject *Profile READ ProfileObject CONSTANT)
    ZUPO_PROPERTY(bool, IsLoading)
public:
    static constexpr const char *TypeName = "Zupo.Views.MePage";

    explicit MePage(QObject *parent = nullptr);
    ~MePage() override;

    QString UserId;
    ProfileControl *Profile() const { return _profile; }
    QObject *ProfileObject() const { return _profile; }
    ProfileNavigationViewModel *NavigationParameter() const;

    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);
    void Handle(const SigningOut &message) override;
    void Handle(const LoggedIn &message) override;

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    ProfileControl *_profile;
};

} // namespace zupo
