/*
 * Puts one recording page class into the page registry under six names, the home timeline's among
 * them, each with an empty URL.
 */
#include "support/TestPages.h"

#include "app/application/App.h"

namespace zupo::test {

void RegisterTestPages()
{
    const QStringList names{QStringLiteral("Test.A"), QStringLiteral("Test.B"), QStringLiteral("Test.C"),
                            QStringLiteral("Test.D"), QStringLiteral("Test.E"),
                            QString::fromLatin1(App::HomeTimelinePageType)};
    for (const auto &n : names)
        platform::ui::PageRegistry::Register<RecordingPage>(n, QUrl());
}

} // namespace zupo::test
