#pragma once
// What the block-and-report modal shows and which boxes are ticked: the
// reasons of the menu's group for the subject, the option texts, and the
// submit button's text. Reasons can be chosen only while report is ticked.

#include "core/NotifyObject.h"
#include "models/ReportMenuModel.h"
#include "people/ReportType.h"

#include <memory>

namespace zupo {

class BlockAndReportViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, ErrorMessage)
    ZUPO_PROPERTY(QString, SubmitButtonText)
    ZUPO_PROPERTY(bool, IsRemoveCommentsOptionVisible)
    ZUPO_PROPERTY(bool, IsHideRezuposOptionVisible)
    Q_PROPERTY(QString RezupodByUsername READ RezupodByUsername WRITE SetRezupodByUsername NOTIFY RezupodByUsernameChanged)
    Q_PROPERTY(int ReportType READ ReportTypeValue NOTIFY ReportTypeChanged)
    Q_PROPERTY(QObject *ReportMenu READ ReportMenuObject NOTIFY ReportMenuChanged)
    Q_PROPERTY(QObject *ReportChoices READ ReportChoicesObject NOTIFY ReportChoicesChanged)
    // The reasons of ReportChoices, for views.
    Q_PROPERTY(QList<QObject *> Reasons READ Reasons NOTIFY ReportChoicesChanged)
    Q_PROPERTY(bool IsRemoveCommentsChecked READ IsRemoveCommentsChecked WRITE SetIsRemoveCommentsChecked NOTIFY ChecksChanged)
    Q_PROPERTY(bool IsHideRezuposChecked READ IsHideRezuposChecked WRITE SetIsHideRezuposChecked NOTIFY ChecksChanged)
    Q_PROPERTY(bool IsBlockChecked READ IsBlockChecked WRITE SetIsBlockChecked NOTIFY ChecksChanged)
    Q_PROPERTY(bool IsReportChecked READ IsReportChecked WRITE SetIsReportChecked NOTIFY ChecksChanged)
    // Off while report is ticked without a reason: a report needs a code.
    Q_PROPERTY(bool IsSubmitEnabled READ IsSubmitEnabled NOTIFY ChecksChanged)
    Q_PROPERTY(QString BlockUserText READ BlockUserText NOTIFY UsernameChanged)
    Q_PROPERTY(QString BlockUserSubText READ BlockUserSubText NOTIFY UsernameChanged)
    Q_PROPERTY(QString RemoveUserCommentsText READ RemoveUserCommentsText NOTIFY UsernameChanged)
    Q_PROPERTY(QString HideRezuposText READ HideRezuposText NOTIFY RezupodByUsernameChanged)
    Q_PROPERTY(QString HideRezuposSubText READ HideRezuposSubText NOTIFY RezupodByUsernameChanged)
public:
    // Takes the menu over.
    BlockAndReportViewModel(const QString &username, std::unique_ptr<ReportMenuModel> menu, zupo::ReportType type,
                            QObject *parent = nullptr);
    ~BlockAndReportViewModel() override;

    ReportMenuModel *ReportMenu() const { return _menu.get(); }
    QObject *ReportMenuObject() const { return _menu.get(); }
    ChoiceWrapper *ReportChoices() const { return _choices; }
    QObject *ReportChoicesObject() const { return _choices; }
    QList<QObject *> Reasons() const;
    zupo::ReportType ReportType() const { return _reportType; }
    int ReportTypeValue() const { return _reportType; }
    const QString &RezupodByUsername() const { return _rezupodBy; }
    void SetRezupodByUsername(const QString &v);

    bool IsRemoveCommentsChecked() const { return _removeComments; }
    bool IsHideRezuposChecked() const { return _hideRezupos; }
    bool IsBlockChecked() const { return _block; }
    bool IsReportChecked() const { return _report; }
    void SetIsRemoveCommentsChecked(bool v) { SetCheck(_removeComments, v); }
    void SetIsHideRezuposChecked(bool v) { SetCheck(_hideRezupos, v); }
    void SetIsBlockChecked(bool v) { SetCheck(_block, v); }
    void SetIsReportChecked(bool v) { SetCheck(_report, v); }
    bool IsSubmitEnabled() const;
    // The code of the reason chosen in the shown group, or none.
    QString SelectedChoice() const { return _choices ? _choices->SelectedChoice() : QString(); }

    // A reason was tapped (only while reasons are enabled).
    Q_INVOKABLE void SelectChoice(int index);

    QString BlockUserText() const;
    QString BlockUserSubText() const;
    QString RemoveUserCommentsText() const;
    QString HideRezuposText() const;
    QString HideRezuposSubText() const;

    void UpdateButtonsAndText();

signals:
    void RezupodByUsernameChanged();
    void ReportTypeChanged();
    void ReportMenuChanged();
    void ReportChoicesChanged();
    void ChecksChanged();

private:
    void SetCheck(bool &field, bool v);
    void SetChoices(bool enabled);
    std::unique_ptr<ReportMenuModel> _menu;
    ChoiceWrapper *_choices = nullptr;
    zupo::ReportType _reportType = ReportTypes::User;
    QString _rezupodBy;
    bool _removeComments = false;
    bool _hideRezupos = false;
    bool _block = false;
    bool _report = false;
};

} // namespace zupo
