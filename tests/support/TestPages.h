#pragma once
// Small pages for shell tests: they record what the page base hands them and
// save whatever a test puts into ToSave.

#include "app/navigation/BasePage.h"
#include "platform/ui/PageRegistry.h"

#include <QList>
#include <optional>

namespace zupo::test {

class RecordingPage : public zupo::BasePage
{
    Q_OBJECT
public:
    struct Load
    {
        QVariant Parameter;
        std::optional<StateDictionary> PageState;
        bool IsReload;
    };
    QList<Load> Loads;
    StateDictionary ToSave;
    int Saves = 0;
    void LoadStateForTest(zupo::LoadStateEventArgs &e) { LoadState(this, e); }
    using zupo::BasePage::LoadState; // the reload overload stays callable

protected:
    void LoadState(QObject *sender, zupo::LoadStateEventArgs &e) override
    {
        BasePage::LoadState(sender, e);
        Loads.append({e.NavigationParameter, e.PageState, !e.NavigationEvent.has_value()});
    }
    void SaveState(QObject *, zupo::SaveStateEventArgs &e) override
    {
        ++Saves;
        for (auto it = ToSave.constBegin(); it != ToSave.constEnd(); ++it) e.PageState.insert(it.key(), it.value());
    }
};

// Registers RecordingPage under the names the tests use ("Test.A" ... and the
// home timeline's name).
void RegisterTestPages();

} // namespace zupo::test
