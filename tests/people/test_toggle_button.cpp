// The toggle button's view: the visual of each state, a value outside the
// table keeping the previous visual, and the hover rule (only an Off toggle
// with a hover visual hovers; capture loss and leaving return it to Off).
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "support/TempAppData.h"

// Builds a ZupoToggleButton from inline QML, writes numbers to its state property and reads back
// which visual it shows. Each visual is a Text that names itself, so Shown can reduce the button's
// content to a word to compare. init has to run before Make, because it gives the shared engine
// the import path the QML needs. The hover test also puts the button in a shown window, as
// hovering depends on mouse events being delivered.
class TestToggleButton : public QObject
{
    Q_OBJECT
    QQmlEngine _engine;

    // A QML error gives a null pointer, which callers must check; its warning also fails the test
    // through init. The caller owns the button and must release it before _engine goes.
    std::unique_ptr<QObject> Make(bool withHover)
    {
        QQmlComponent c(&_engine);
        c.setData(QByteArray("import QtQuick\nimport Zupo.People\nZupoToggleButton {\n"
                             "  offVisual: Component { Text { text: 'off' } }\n"
                             "  onVisual: Component { Text { text: 'on' } }\n"
                             "  followingVisual: Component { Text { text: 'following' } }\n")
                      + (withHover ? "  hoverVisual: Component { Text { text: 'hover' } }\n" : "") + "}\n",
                  QUrl(QStringLiteral("qrc:/test/Toggle.qml")));
        std::unique_ptr<QObject> o(c.create());
        if (!o) qWarning() << c.errorString();
        return o;
    }
    static QString Shown(QObject *button)
    {
        auto *content = button->findChild<QQuickItem *>(QStringLiteral("ContentControl"));
        if (!content) return QStringLiteral("<none>");
        const auto kids = content->childItems();
        return kids.isEmpty() ? QStringLiteral("<empty>") : kids.first()->property("text").toString();
    }
private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _engine.addImportPath(QStringLiteral("qrc:/"));
    }

    void visualPerState()
    {
        auto b = Make(true);
        QVERIFY(b);
        QCOMPARE(Shown(b.get()), QStringLiteral("off"));
        b->setProperty("state", 1);
        QCOMPARE(Shown(b.get()), QStringLiteral("on"));
        b->setProperty("state", 4);
        QCOMPARE(Shown(b.get()), QStringLiteral("following"));
        b->setProperty("state", 9); // outside the table: unchanged
        QCOMPARE(Shown(b.get()), QStringLiteral("following"));
        b->setProperty("state", 2); // no disabled visual: empty
        QCOMPARE(Shown(b.get()), QStringLiteral("<empty>"));
    }

    void hoverRule_data()
    {
        QTest::addColumn<bool>("withHover");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("whileOver");
        QTest::newRow("off with hover visual hovers") << true << 0 << 6;
        QTest::newRow("no hover visual stays off") << false << 0 << 0;
        QTest::newRow("on never hovers") << true << 1 << 1;
        QTest::newRow("following never hovers") << true << 4 << 4;
    }
    void hoverRule()
    {
        QFETCH(bool, withHover);
        QFETCH(int, start);
        auto b = Make(withHover);
        QVERIFY(b);
        auto *item = qobject_cast<QQuickItem *>(b.get());
        QQuickWindow window;
        window.resize(200, 200);
        // This sets the visual parent only; b still owns the item.
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(100, 40));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        b->setProperty("state", start);
        // The item covers (0,0) to (100,40), so (150,150) is outside and (20,20) inside: the
        // second move crosses the edge and counts as entering. In the first row the state goes
        // from 0 to 6 here, then back to 0 at (180,180).
        QTest::mouseMove(&window, QPoint(150, 150));
        QTest::mouseMove(&window, QPoint(20, 20));
        QFETCH(int, whileOver);
        QTRY_COMPARE(b->property("state").toInt(), whileOver);
        QTest::mouseMove(&window, QPoint(180, 180));
        QTRY_COMPARE(b->property("state").toInt(), start);
    }
};

ZUPO_TEST_MAIN(TestToggleButton)
#include "test_toggle_button.moc"
