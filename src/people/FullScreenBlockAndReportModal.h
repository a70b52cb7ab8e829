#pragma once
// The full-window modal in which the user blocks or reports a user, reports
// a post, removes a user's comments or hides a user's re-posts. It loads the
// server's report menu, runs the ticked actions one after another on submit
// and closes when all of them succeeded.

#include "app/navigation/BasePage.h"
#include "people/BlockAndReportParam.h"
#include "people/BlockAndReportViewModel.h"

#include <QCoro/QCoroTask>

namespace zupo {

class FullScreenBlockAndReportModal : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(bool, IsSubmitting)
    Q_PROPERTY(QObject *BlockAndReportViewModel READ ViewModelObject NOTIFY BlockAndReportViewModelChanged)
public:
    static constexpr const char *TypeName = "Zupo.Views.FullScreenBlockAndReportModal";

    explicit FullScreenBlockAndReportModal(QObject *parent = nullptr);

    // Opens the modal in the current view's popup layer.
    static bool Open(const BlockAndReportParam &param);

    zupo::BlockAndReportViewModel *ViewModel() const { return _viewModel; }
    QObject *ViewModelObject() const { return _viewModel; }
    QString UserId;
    QString UserName;
    QString RezupoUserId;
    zupo::ReportType ReportType = ReportTypes::User;
    QString ZupoId;

    QCoro::Task<> LoadStateAsync();
    QCoro::Task<> Submit();
    Q_INVOKABLE void SubmitButton_Tapped();
    // A press on the backdrop itself closes the modal.
    Q_INVOKABLE void Backdrop_Pressed() { Close(); }
    Q_INVOKABLE void Close();

signals:
    void BlockAndReportViewModelChanged();
    // The menu is loaded: the view runs its enter transition.
    void EnterTransition();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    zupo::BlockAndReportViewModel *_viewModel = nullptr;
};

} // namespace zupo
