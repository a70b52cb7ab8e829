// Every view event a page, control or record offers is called by a view: an
// invokable whose name marks it as the handler of a click, a tap or a command
// ("…_Click", "…_Clicked", "…_Tapped", "…_OnTapped", "…_OnClick",
// "…_MenuItemClicked", "…Command") is called by at least one of the QML views
// the app ships, unless it stands in the table of handlers that only C++
// calls. A handler no view calls is a button, a name or a menu that does
// nothing for the person using the app.
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

#include "support/TempAppData.h"

namespace {

// The view events that C++ calls and no view does, with the reason; one
// place, so a new exception is seen in review. Empty while every handler has
// a view.
struct CalledFromCpp
{
    const char *Handler; // "Class::Method"
    const char *Reason;
};
constexpr CalledFromCpp kCalledFromCpp[] = {
    {nullptr, nullptr}, // (none yet; keeps the array non-empty)
};

struct Handler
{
    QString Class;
    QString Method;
    QString File;
    QString Name() const { return Class + QStringLiteral("::") + Method; }
};

bool IsViewEventName(const QString &method)
{
    static const QRegularExpression re(QStringLiteral("(_[A-Za-z0-9]*(Click|Clicked|Tapped)|Command)$"));
    return re.match(method).hasMatch();
}

// The text without comments and with string and character literals emptied
// (their quotes kept), so that neither hides or fakes a declaration or a call.
QString StripCommentsAndStrings(const QString &text, bool cpp)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            while (i < text.size() && text[i] != u'\n') ++i;
            out += u'\n';
        } else if (c == u'/' && next == u'*') {
            i += 2;
            while (i + 1 < text.size() && !(text[i] == u'*' && text[i + 1] == u'/')) {
                if (text[i] == u'\n') out += u'\n';
                ++i;
            }
            ++i;
            out += u' ';
        } else if (c == u'"' || c == u'\'' || (!cpp && c == u'`')) {
            out += c;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == u'\\') ++i;
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The view-event invokables a header declares, each with the class it is
// declared in (nested classes by their own name).
QList<Handler> ViewEventInvokables(const QString &header, const QString &file)
{
    const QString text = StripCommentsAndStrings(header, true);
    QList<Handler> out;
    struct Open
    {
        QString Name;
        int Depth;
    };
    QList<Open> classes;
    int depth = 0;
    static const QRegularExpression classHead(QStringLiteral("^(class|struct)\\s+(?:[A-Z_]+_EXPORT\\s+)?([A-Za-z_]\\w*)[^;{()]*\\{"));
    static const QRegularExpression invokable(QStringLiteral("^Q_INVOKABLE\\b([^;{(]*)\\("));
    static const QRegularExpression lastName(QStringLiteral("([A-Za-z_]\\w*)\\s*$"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool wordStart = i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_');
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (!classes.isEmpty() && classes.last().Depth == depth) classes.removeLast();
            --depth;
        } else if (wordStart && (c == u'c' || c == u's')) {
            const auto m = classHead.match(QStringView(text).mid(i, 2000));
            // "enum class X {" opens no class
            const bool isEnum = QStringView(text).left(i).right(12).trimmed().endsWith(QLatin1String("enum"));
            if (m.hasMatch() && !isEnum) {
                classes.append({m.captured(2), depth + 1});
                i += m.capturedLength() - 1; // stand on the "{"
                ++depth;
            }
        } else if (wordStart && c == u'Q') {
            const auto m = invokable.match(QStringView(text).mid(i, 400));
            if (!m.hasMatch()) continue;
            const auto name = lastName.match(m.captured(1));
            if (name.hasMatch() && IsViewEventName(name.captured(1)))
                out.append({classes.isEmpty() ? QStringLiteral("?") : classes.last().Name, name.captured(1), file});
        }
    }
    return out;
}

// Whether a view's text calls a method of that name (a member call: ".Name(").
bool CallsMethod(const QString &strippedQml, const QString &method)
{
    const QRegularExpression call(QStringLiteral("\\.\\s*") + QRegularExpression::escape(method) + QStringLiteral("\\s*\\("));
    return call.match(strippedQml).hasMatch();
}

} // namespace

class TestViewHandlers : public QObject
{
    Q_OBJECT

    // The views the app ships: every QML file of the Zupo modules in its resources.
    static QString ShippedViews(int *files)
    {
        QString all;
        *files = 0;
        QDirIterator it(QStringLiteral(":/Zupo"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            all += StripCommentsAndStrings(QString::fromUtf8(f.readAll()), false) + u'\n';
            ++*files;
        }
        return all;
    }

    // The view events declared by the app's headers.
    static QList<Handler> DeclaredHandlers(int *headers)
    {
        QList<Handler> out;
        *headers = 0;
        const QString src = QDir(QStringLiteral(ZUPO_TEST_DATA_DIR "/../../src")).canonicalPath();
        QDirIterator it(src, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            out += ViewEventInvokables(QString::fromUtf8(f.readAll()), QDir(src).relativeFilePath(f.fileName()));
            ++*headers;
        }
        return out;
    }

private slots:
    // The scanner on small headers: which declarations it takes, and for which class.
    void scannerFindsViewEvents_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("names that mark view events")
            << "class A : public QObject {\n Q_INVOKABLE void Like_OnTapped();\n Q_INVOKABLE void Share_MenuItemClicked();\n"
               " Q_INVOKABLE void Go_Click(int x);\n Q_INVOKABLE void Open_Clicked();\n Q_INVOKABLE void Back_OnClick();\n"
               " Q_INVOKABLE void Grid_Tapped();\n Q_INVOKABLE QObject *RetryCommand() const;\n};"
            << QStringList{"A::Like_OnTapped", "A::Share_MenuItemClicked", "A::Go_Click", "A::Open_Clicked",
                           "A::Back_OnClick", "A::Grid_Tapped", "A::RetryCommand"};
        QTest::newRow("other invokables and plain methods are not view events")
            << "class A {\n Q_INVOKABLE void Refresh();\n Q_INVOKABLE bool KeyReleased(int k);\n void Hidden_Click();\n"
               " Q_INVOKABLE void Clicked();\n};"
            << QStringList{};
        QTest::newRow("a declaration over several lines, with a task result")
            << "class B {\n Q_INVOKABLE QCoro::Task<>\n     Submit_Click(\n int a);\n};" << QStringList{"B::Submit_Click"};
        QTest::newRow("comments and strings hide nothing and fake nothing")
            << "class C {\n // Q_INVOKABLE void Old_Click();\n /* Q_INVOKABLE void Older_Click(); */\n"
               " const char *s = \"Q_INVOKABLE void Fake_Click();\";\n Q_INVOKABLE void Real_Click();\n};"
            << QStringList{"C::Real_Click"};
        QTest::newRow("nested and following classes, enum classes")
            << "namespace n {\nclass Outer {\n enum class Kind { A, B };\n struct Inner { Q_INVOKABLE void In_Tapped(); };\n"
               " Q_INVOKABLE void Out_Tapped();\n};\nclass Next { Q_INVOKABLE void N_Click(); };\n}"
            << QStringList{"Inner::In_Tapped", "Outer::Out_Tapped", "Next::N_Click"};
    }
    void scannerFindsViewEvents()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const Handler &h : ViewEventInvokables(header, QStringLiteral("fixture.h"))) found << h.Name();
        QCOMPARE(found, expected);
    }

    void scannerFindsCalls_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<bool>("calls");
        QTest::newRow("a member call") << "TapHandler { onTapped: root.control.User_Clicked(root.item) }" << true;
        QTest::newRow("spaces around") << "onClicked: control . User_Clicked ( )" << true;
        QTest::newRow("in a comment") << "// root.control.User_Clicked(item)\nItem {}" << false;
        QTest::newRow("in a block comment") << "/* control.User_Clicked() */ Item {}" << false;
        QTest::newRow("in a string") << "objectName: \"x.User_Clicked()\"" << false;
        QTest::newRow("a longer name") << "control.User_ClickedTwice()" << false;
        QTest::newRow("a mere mention") << "property var f: control.User_Clicked" << false;
    }
    void scannerFindsCalls()
    {
        QFETCH(QString, qml);
        QFETCH(bool, calls);
        QCOMPARE(CallsMethod(StripCommentsAndStrings(qml, false), QStringLiteral("User_Clicked")), calls);
    }

    // The check itself: every view event of the app's headers has a caller in
    // the shipped views, or is in the table above with its reason.
    void everyViewEventHasAView()
    {
        int headers = 0;
        int views = 0;
        const QList<Handler> handlers = DeclaredHandlers(&headers);
        const QString qml = ShippedViews(&views);
        QVERIFY2(headers > 0, "no headers found under src/");
        QVERIFY2(views > 0, "no QML views in the resources under :/Zupo");

        QSet<QString> declared;
        for (const Handler &h : handlers) declared.insert(h.Name());
        QStringList problems;
        QSet<QString> excepted;
        for (const CalledFromCpp &e : kCalledFromCpp) {
            if (!e.Handler) continue;
            excepted.insert(QString::fromLatin1(e.Handler));
            if (!declared.contains(QString::fromLatin1(e.Handler)))
                problems << QStringLiteral("%1 is listed as called from C++ but no header declares it").arg(e.Handler);
            if (QString::fromLatin1(e.Reason).trimmed().isEmpty())
                problems << QStringLiteral("%1 is listed without a reason").arg(e.Handler);
        }
        int called = 0;
        for (const Handler &h : handlers) {
            if (CallsMethod(qml, h.Method)) {
                ++called;
                if (excepted.contains(h.Name()))
                    problems << QStringLiteral("%1 is listed as called from C++ only, but a view calls it").arg(h.Name());
            } else if (!excepted.contains(h.Name())) {
                problems << QStringLiteral("%1 (%2): no view calls it").arg(h.Name(), h.File);
            }
        }
        qInfo("%d view events in %d headers, %d called by the %d shipped views", int(handlers.size()), headers, called,
              views);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problem(s):\n  ").arg(problems.size())
                                                + problems.join(QStringLiteral("\n  "))));
    }
};

ZUPO_TEST_MAIN(TestViewHandlers)
#include "test_view_handlers.moc"
