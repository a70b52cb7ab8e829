// The round picture every avatar is: fetched over HTTP (or read from a file),
// cropped to cover its item around the picture's centre and cut to the
// ellipse filling the item, drawn in a real window; a picture that does not
// load reports the error its avatar falls back on.
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "support/QmlWindow.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

const QColor kBackground(0x10, 0x20, 0x30);

// Three bands across the longer side: red, green, blue; the middle one is
// what a cover crop of a square keeps.
QByteArray Bands(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const bool wide = size.width() >= size.height();
    const int band = (wide ? size.width() : size.height()) / 3;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        p.fillRect(wide ? QRect(i * band, 0, band, size.height()) : QRect(0, i * band, size.width(), band), colors[i]);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

class TestRoundImage : public QObject
{
    Q_OBJECT
    test::StubServer _server;
    QTemporaryDir _dir;

    struct Shown
    {
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> view;
        QQuickItem *round = nullptr;
    };

    // A window of the background colour with one RoundImage of `size` at (20, 20).
    void Show(Shown &shown, const QUrl &source, QSize size)
    {
        shown.engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&shown.engine);
        component.setData(QStringLiteral("import QtQuick\nimport Zupo.App\n"
                                         "Rectangle { color: \"%1\"\n"
                                         "  property alias round: round\n"
                                         "  RoundImage { id: round; objectName: \"Round\"; x: 20; y: 20; width: %2; height: %3 }\n"
                                         "}\n")
                              .arg(kBackground.name())
                              .arg(size.width())
                              .arg(size.height())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/RoundImageHost.qml")));
        const QString error = test::ShowInWindow(component, {}, shown.window, QSize(200, 200), shown.view);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        shown.round = shown.view->property("round").value<QQuickItem *>();
        QVERIFY(shown.round);
        shown.round->setProperty("source", source);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        QVERIFY(_dir.isValid());
        for (const QSize size : {QSize(90, 90), QSize(300, 100), QSize(100, 300)}) {
            const QByteArray name = QStringLiteral("/%1x%2.png").arg(size.width()).arg(size.height()).toUtf8();
            test::StubReply reply;
            reply.Body = Bands(size);
            reply.ContentType = "image/png";
            _server.Route("GET", name, reply);
            QFile file(_dir.filePath(QString::fromUtf8(name.mid(1))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(reply.Body);
        }
    }

    void drawsTheCentreOfThePictureInTheEllipse_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QSize>("size");
        // at the middle of the item's left, right, top and bottom edges
        QTest::addColumn<QList<QColor>>("edges");
        const QColor r(Qt::red), g(Qt::green), b(Qt::blue);
        QTest::newRow("wide picture cropped to a square") << "300x100.png" << false << QSize(44, 44) << QList{g, g, g, g};
        QTest::newRow("tall picture cropped to a square") << "100x300.png" << false << QSize(48, 48) << QList{g, g, g, g};
        QTest::newRow("wide picture cropped to a tall ellipse") << "300x100.png" << false << QSize(30, 90) << QList{g, g, g, g};
        QTest::newRow("wide picture in a wide ellipse, whole") << "300x100.png" << false << QSize(90, 30) << QList{r, b, g, g};
        QTest::newRow("square picture in a square, whole") << "90x90.png" << false << QSize(44, 44) << QList{r, b, g, g};
        QTest::newRow("a picture from a file") << "300x100.png" << true << QSize(36, 36) << QList{g, g, g, g};
    }
    void drawsTheCentreOfThePictureInTheEllipse()
    {
        QFETCH(QString, picture);
        QFETCH(bool, fromFile);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, edges);
        Shown shown;
        Show(shown, fromFile ? QUrl::fromLocalFile(_dir.filePath(picture)) : QUrl(_server.Url(QLatin1Char('/') + picture)),
             size);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(shown.round->property("status").toInt(), 1); // Image.Ready
        QVERIFY(shown.round->isVisible());

        // grabbed as drawn; the item sits at (20, 20) in a window of dpr 1
        const QImage frame = shown.window.grabWindow();
        const int x = 20, y = 20, w = size.width(), h = size.height();
        auto at = [&](int px, int py) { return QColor(frame.pixel(px, py)); };
        QCOMPARE(at(x + w / 2, y + h / 2), QColor(Qt::green));
        QCOMPARE(at(x + 2, y + h / 2), edges[0]);
        QCOMPARE(at(x + w - 3, y + h / 2), edges[1]);
        QCOMPARE(at(x + w / 2, y + 2), edges[2]);
        QCOMPARE(at(x + w / 2, y + h - 3), edges[3]);
        // outside the ellipse: the window's own colour, in every corner
        for (const QPoint corner : {QPoint(x + 1, y + 1), QPoint(x + w - 2, y + 1), QPoint(x + 1, y + h - 2),
                                    QPoint(x + w - 2, y + h - 2)})
            QCOMPARE(at(corner.x(), corner.y()), kBackground);
    }

    void aPictureThatDoesNotLoadReportsAnError_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("not on the server") << "server:/missing.png";
        QTest::newRow("not an image") << "server:/text";
        QTest::newRow("no such file") << "file:/missing.png";
    }
    void aPictureThatDoesNotLoadReportsAnError()
    {
        QFETCH(QString, source);
        test::StubReply text = test::StubReply::Text("not a picture");
        _server.Route("GET", "/text", text);
        QUrl url;
        if (source.startsWith(QLatin1String("server:"))) url = QUrl(_server.Url(source.mid(7)));
        else url = QUrl::fromLocalFile(_dir.filePath(source.mid(6)));
        Shown shown;
        Show(shown, url, QSize(44, 44));
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(shown.round->property("status").toInt(), 3); // Image.Error
        const QImage frame = shown.window.grabWindow();
        QCOMPARE(QColor(frame.pixel(42, 42)), kBackground);
    }

    // The row's avatar changes to another user's: the other picture shows,
    // and an emptied source shows nothing.
    void showsTheNewSourceAndNothingWhenEmptied()
    {
        Shown shown;
        Show(shown, QUrl(_server.Url(QStringLiteral("/300x100.png"))), QSize(44, 44));
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(shown.round->property("status").toInt(), 1);
        shown.round->setProperty("source", QUrl(_server.Url(QStringLiteral("/90x90.png"))));
        QTRY_COMPARE(shown.round->property("status").toInt(), 1);
        // the square picture's bands are 30 wide: the left band reaches into the item
        QTRY_COMPARE(QColor(shown.window.grabWindow().pixel(20 + 3, 20 + 22)), QColor(Qt::red));
        shown.round->setProperty("source", QUrl());
        QTRY_COMPARE(shown.round->property("status").toInt(), 0); // Image.Null
        QTRY_COMPARE(QColor(shown.window.grabWindow().pixel(42, 42)), kBackground);
    }
};

ZUPO_TEST_MAIN(TestRoundImage)
#include "test_round_image.moc"
