#pragma once
// The report menu: for posts, comments and users, a prompt and the reasons to choose from.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

#include <optional>

namespace zupo {

class Choice : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Title)         // shown
    ZUPO_PROPERTY(QString, Value)         // the complaint code sent as "code"
    ZUPO_PROPERTY(QString, Confirmation)  // shown after reporting
    ZUPO_PROPERTY(std::optional<bool>, IsChecked)
    Q_PROPERTY(bool IsEnabled READ IsEnabled WRITE SetIsEnabled NOTIFY IsEnabledChanged)
    // For views: the checked flag as a plain bool, and the style of the reason's text.
    Q_PROPERTY(bool Checked READ Checked NOTIFY IsCheckedChanged)
    Q_PROPERTY(QString ReportSubTextStyle READ ReportSubTextStyle NOTIFY IsEnabledChanged)
public:
    bool IsEnabled() const { return _IsEnabled; }
    void SetIsEnabled(const bool &v)
    {
        if (SetProperty(_IsEnabled, v, &Choice::IsEnabledChanged, "IsEnabled"))
            emit PropertyChanged(QStringLiteral("ReportSubTextStyle"));
    }
    Q_SIGNAL void IsEnabledChanged();
    bool Checked() const { return IsChecked().value_or(false); }
    QString ReportSubTextStyle() const
    {
        return IsEnabled() ? QStringLiteral("SmallTextStyle") : QStringLiteral("SmallSubTextStyle");
    }
    static inline const QString Spam = QStringLiteral("spam");
    static inline const QString Annoying = QStringLiteral("annoying");
    static inline const QString Explicit = QStringLiteral("esc");
    static inline const QString Abuse = QStringLiteral("abuse");
    Q_INVOKABLE explicit Choice(QObject *parent = nullptr) : NotifyObject(parent) {}

private:
    bool _IsEnabled = false;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::Choice)

namespace zupo {

class ChoiceWrapper : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Prompt)
    ZUPO_PROPERTY(QList<zupo::Choice *>, Choices)
    Q_PROPERTY(QString SelectedChoice READ SelectedChoice NOTIFY ChoicesChanged)
public:
    Q_INVOKABLE explicit ChoiceWrapper(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The Value of the checked choice; none when nothing is checked.
    QString SelectedChoice() const
    {
        for (const Choice *c : Choices())
            if (c && c->IsChecked().value_or(false)) return c->Value();
        return QString();
    }
};

class ReportMenuModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(zupo::ChoiceWrapper *, Post)
    ZUPO_PROPERTY(zupo::ChoiceWrapper *, Comment)
    ZUPO_PROPERTY(zupo::ChoiceWrapper *, User)
public:
    Q_INVOKABLE explicit ReportMenuModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
