#pragma once
// Lets the author of a post choose who may comment on it: anyone, only the
// people the author follows, or nobody but the author. The new setting goes
// to the server and out on the view's bus as CommentSettingsChange.

#include "account/RestrictCommentsParam.h"
#include "app/navigation/BasePage.h"

#include <QColor>
#include <QCoro/QCoroTask>

namespace zupo {

class RestrictCommentsViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsOnlyMeChecked)
    ZUPO_PROPERTY(bool, IsOnlyFollowingChecked)
    ZUPO_PROPERTY(bool, IsAnyoneCanCommentChecked)
public:
    explicit RestrictCommentsViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class FullScreenRestrictCommentsModal : public BasePage
{
    Q_OBJECT
    Q_PROPERTY(QObject *RestrictCommentsViewModel READ ViewModelObject CONSTANT)
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(QString, ActiveSetting)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    ZUPO_PROPERTY_INIT(QString, VisualState, QStringLiteral("DesktopState"))

public:
    static constexpr const char *TypeName = "Zupo.Views.FullScreenRestrictCommentsModal";

    explicit FullScreenRestrictCommentsModal(QObject *parent = nullptr);

    // Opens the modal for the post in the current view's popup layer.
    static void Open(const RestrictCommentsParam &param);
    static void Register();

    zupo::RestrictCommentsViewModel *ViewModel() const { return _viewModel; }
    QObject *ViewModelObject() const { return _viewModel; }
    RestrictCommentsParam *PageParam() const { return NavigationObjectAs<RestrictCommentsParam>(); }

    Q_INVOKABLE void Submit_Click();
    Q_INVOKABLE void Cancel_Click();
    Q_INVOKABLE bool RootGrid_OnPointerPressed(const QString &elementName);
    Q_INVOKABLE void SizeChanged(double width);
    Q_INVOKABLE QString Text(const QString &key) const;

    QCoro::Task<> Submit();
    QCoro::Task<> Close();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    zupo::RestrictCommentsViewModel *_viewModel;
};

} // namespace zupo
