/*
 * Turns the ticked boxes of the modal into the submit button's text and the state of the reasons.
 * Each box setter goes through SetCheck, which stores the flag and runs UpdateButtonsAndText; that
 * picks the text and has SetChoices enable the reasons only while report is ticked. SelectChoice
 * then ticks one reason, and IsSubmitEnabled looks for it.
 */
#include "people/BlockAndReportViewModel.h"

#include "core/Extensions.h"
#include "core/ResourceHelper.h"

namespace zupo {

namespace {
QString Formatted(const char *key, const QString &argument)
{
    return Extensions::FormatInvariant(ResourceHelper::GetString(QString::fromLatin1(key)), {argument});
}
} // namespace

BlockAndReportViewModel::BlockAndReportViewModel(const QString &username, std::unique_ptr<ReportMenuModel> menu,
                                                 zupo::ReportType type, QObject *parent)
    : NotifyObject(parent), _menu(std::move(menu))
{
    // The group isn't chosen yet, so this call sets only the button text; the setters below run
    // the update again with _choices in place, which disables and unticks its reasons.
    UpdateButtonsAndText();
    SetUsername(username);
    emit ReportMenuChanged();
    _reportType = type;
    emit ReportTypeChanged();
    if (_menu) {
        if (type == ReportTypes::User) {
            _choices = _menu->User();
            SetIsRemoveCommentsOptionVisible(true);
        } else if (type == ReportTypes::Post) {
            _choices = _menu->Post();
        } else {
            _choices = _menu->Comment();
        }
        emit ReportChoicesChanged();
    }
    SetIsRemoveCommentsChecked(false);
    SetIsHideRezuposChecked(false);
    SetIsReportChecked(false);
    SetIsBlockChecked(false);
    UpdateButtonsAndText();
}

BlockAndReportViewModel::~BlockAndReportViewModel() = default;

void BlockAndReportViewModel::SetRezupodByUsername(const QString &v)
{
    if (SetProperty(_rezupodBy, v, &BlockAndReportViewModel::RezupodByUsernameChanged, "RezupodByUsername")) {
        emit PropertyChanged(QStringLiteral("HideRezuposText"));
        emit PropertyChanged(QStringLiteral("HideRezuposSubText"));
    }
}

void BlockAndReportViewModel::SetCheck(bool &field, bool v)
{
    // The reasons are updated before ChecksChanged goes out, so a view that then reads
    // IsSubmitEnabled sees the new state.
    field = v;
    UpdateButtonsAndText();
    emit ChecksChanged();
}

void BlockAndReportViewModel::SetChoices(bool enabled)
{
    if (!_choices) return;
    for (Choice *c : _choices->Choices()) {
        if (!c) continue;
        c->SetIsEnabled(enabled);
        // Unticking report forgets the reason, so ticking it again starts without one and submit
        // stays off until a new choice.
        if (!enabled) c->SetIsChecked(false);
    }
    emit _choices->ChoicesChanged();
}

void BlockAndReportViewModel::UpdateButtonsAndText()
{
    const char *key = "CancelCapitalized";
    bool enable = false;
    // The order is the precedence: with report and block both ticked, the button names the report.
    if (_report) {
        key = "ReportCapitalized";
        enable = true;
    } else if (_block) {
        key = "BlockCapitalized";
    } else if (_hideRezupos || _removeComments) {
        key = "Done";
    }
    SetSubmitButtonText(ResourceHelper::GetString(QString::fromLatin1(key)));
    SetChoices(enable);
}

QList<QObject *> BlockAndReportViewModel::Reasons() const
{
    QList<QObject *> out;
    // Null entries stay in, so an index into this list is also the index SelectChoice expects.
    if (_choices)
        for (Choice *c : _choices->Choices()) out.append(c);
    return out;
}

bool BlockAndReportViewModel::IsSubmitEnabled() const { return !_report || !SelectedChoice().isEmpty(); }

void BlockAndReportViewModel::SelectChoice(int index)
{
    if (!_choices || !_report) return;
    const auto &choices = _choices->Choices();
    if (index < 0 || index >= choices.size() || !choices[index] || !choices[index]->IsEnabled()) return;
    // Ticking by comparison clears the others in the same pass: index 2 of 4 leaves only the third
    // ticked.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i]) choices[i]->SetIsChecked(i == index);
    emit _choices->ChoicesChanged();
    emit ChecksChanged();
}

QString BlockAndReportViewModel::BlockUserText() const { return Formatted("block_username", Username()); }
QString BlockAndReportViewModel::BlockUserSubText() const { return Formatted("block_username_explanation", Username()); }
QString BlockAndReportViewModel::RemoveUserCommentsText() const { return Formatted("RemoveUserComments", Username()); }
QString BlockAndReportViewModel::HideRezuposText() const { return Formatted("HideUserRezupos", RezupodByUsername()); }
QString BlockAndReportViewModel::HideRezuposSubText() const
{
    return Formatted("HideUserRezuposSubText", RezupodByUsername());
}

} // namespace zupo
