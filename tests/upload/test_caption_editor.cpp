// The caption editor over a real TextArea in an offscreen window, typed into
// key by key: query detection and the searches it sends to a stub server,
// picking a suggestion with the mouse, the limit at a pick, ranges that
// follow deletions, selection snapping, plain-text paste, the counter, an
// emoji before a mention, and an overtaken search giving up its request.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "core/ResourceHelper.h"
#include "core/ThemeResources.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "upload/UploadServices.h"
#include "upload/ZupoTextEditBox.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

namespace {

QColor Theme(const char *key)
{
    return ThemeResources::Application().ThemeDictionaries.value("Dark").value(QLatin1String(key)).value<QColor>();
}

QByteArray Envelope(const QJsonArray &records)
{
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", QJsonObject{{"records", records}}}})
        .toJson(QJsonDocument::Compact);
}

// A box run by an editor, in a window of its own, with the focus.
struct EditorView
{
    ZupoTextEditBox editor;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    explicit EditorView(int max, bool features = true) : editor(QColor(), features, max) {}

    bool Show()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Upload/CaptionEditBox.qml")));
        view.reset(component.createWithInitialProperties({{"editor", QVariant::fromValue<QObject *>(&editor)}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            error = component.errorString();
            return false;
        }
        window.resize(600, 400);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(600, 120));
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        Box()->forceActiveFocus();
        return Box()->hasActiveFocus();
    }
    QQuickItem *Box() const { return editor.RichEditBox(); }
    QTextDocument *Doc() const { return Box()->property("textDocument").value<QQuickTextDocument *>()->textDocument(); }
    QQuickItem *Find(const QString &name) const { return Find(window.contentItem(), name); }
    static QQuickItem *Find(QQuickItem *item, const QString &name)
    {
        if (!item) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = Find(child, name)) return found;
        return nullptr;
    }
    void Type(const QString &text)
    {
        for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
    }
    // Types text a key at a time, each after the search the key before
    // started has been answered: a newer key cancels a running search, which
    // then may or may not have reached the server, however fast the machine.
    bool TypeAnswered(const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            if (!test::WaitFor([this] { return !editor.IsBusy(); }, 5000)) return false;
        }
        return true;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i) QTest::keyClick(&window, key, mods);
    }
    int Caret() const { return Box()->property("cursorPosition").toInt(); }
    QString Text() const { return editor.DocumentText(); }
    // The colour of the character at position.
    QColor ColorAt(int position) const
    {
        QTextCursor c(Doc());
        c.setPosition(position + 1);
        return c.charFormat().foreground().color();
    }
    // The entities as "kind[start,end)".
    QStringList Entities() const
    {
        QStringList out;
        for (const Entity *e : editor.TappedAutoCompleteList())
            out << QStringLiteral("%1[%2,%3)").arg(e->Type().isEmpty() ? (e->EntityType() == EntityTypes::tag ? "tag" : "mention") : e->Type())
                       .arg(e->Indices().value(0)).arg(e->Indices().value(1));
        return out;
    }
};

} // namespace

class TestCaptionEditor : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<WebDataProvider> _api;
    QHash<QString, int> _delays; // query -> reply delay

    // The searches sent, as "users:q" or "tags:q".
    QStringList Searches() const
    {
        QStringList out;
        for (const StubRequest &r : _server.Requests()) {
            const QString path = QUrl::fromPercentEncoding(r.Path());
            if (path.startsWith("/api/users/search/")) {
                out << (r.Query() == "st=mention" ? "users:" : "users (not a mention search):") + path.mid(18);
            } else if (path.startsWith("/api/tags/search/")) {
                out << "tags:" + path.mid(17);
            }
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        ResourceHelper::GetString(QStringLiteral("profile_loops_one"));
        QVERIFY(_server.Start());
        const QString b = _server.BaseUrl().toString();
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        _server.SetHandler([this](const StubRequest &r) {
            const QString path = QUrl::fromPercentEncoding(r.Path());
            StubReply reply;
            if (path.startsWith("/api/users/search/")) {
                const QString q = path.mid(18);
                // bob, and a second user who names the query the reply answers
                reply = StubReply::Json(Envelope({QJsonObject{{"userId", 7}, {"username", "bob"}, {"loopCount", 1}},
                                                  QJsonObject{{"userId", 8}, {"username", "u_" + q},
                                                              {"loopCount", 2}, {"kwazoScreenname", "kw"}}}));
                reply.DelayMs = _delays.value(q);
            } else if (path.startsWith("/api/tags/search/")) {
                reply = StubReply::Json(Envelope({QJsonObject{{"tagId", 5}, {"tag", "skate"}, {"postCount", 3}}}));
            } else {
                reply = StubReply::Json("{}", 404);
            }
            return reply;
        });
    }
    void cleanupTestCase() { EndpointHosts::Set(std::nullopt); }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        FakeWebSettings::Install({_server.BaseUrl()})->SignIn("42", "key");
        _api = std::make_unique<WebDataProvider>();
        UploadServices::Current().Api = [this] { return _api.get(); };
        _server.ClearRequests();
        _delays.clear();
    }
    void cleanup() { UploadServices::Current().Api = nullptr; }

    // What the word at the caret asks the server for, and whether the list ends open.
    void queryDetection_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("searches");
        QTest::addColumn<bool>("open");
        QTest::newRow("mention") << "hello @jo" << QStringList{"users:j", "users:jo"} << true;
        QTest::newRow("tag") << "#sk" << QStringList{"tags:s", "tags:sk"} << true;
        QTest::newRow("a trailing space is not sent") << "@jo " << QStringList{"users:j", "users:jo", "users:jo"} << true;
        QTest::newRow("@ after a letter") << "me@home" << QStringList{} << false;
        QTest::newRow("# after a letter") << "x#y" << QStringList{} << false;
        QTest::newRow("@ alone") << "@" << QStringList{} << false;
        QTest::newRow("@ and spaces") << "@  " << QStringList{} << false;
        QTest::newRow("spaces in a tag after an @") << "@x #ab cd"
                                                    << QStringList{"users:x", "users:x", "tags:a", "tags:ab", "tags:ab", "tags:ab c", "tags:ab cd"}
                                                    << true;
        QTest::newRow("no spaces in a tag without an @") << "#ab cd" << QStringList{"tags:a", "tags:ab", "tags:ab"} << false;
        QTest::newRow("a dot ends the query") << "@jo." << QStringList{"users:j", "users:jo"} << false;
    }
    void queryDetection()
    {
        QFETCH(QString, typed);
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        QVERIFY(v.TypeAnswered(typed));
        QFETCH(QStringList, searches);
        QFETCH(bool, open);
        QTRY_COMPARE(Searches(), searches);
        if (open) QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        QCOMPARE(v.editor.IsAutoCompleteListOpen(), open);
        QCOMPARE(v.editor.Text(), typed);
    }

    // Typed tags need more than two characters and are coloured; the rest is opaque white.
    void typedTags()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type("#a");
        QCOMPARE(v.Entities(), QStringList{});
        v.Type("b go");
        QCOMPARE(v.Entities(), QStringList{"tag[0,3)"});
        QCOMPARE(v.ColorAt(0), Theme("ZupoGreenColor"));
        QCOMPARE(v.ColorAt(2), Theme("ZupoGreenColor"));
        QCOMPARE(v.ColorAt(3), QColor(255, 255, 255, 255));
        QCOMPARE(v.ColorAt(5), QColor(255, 255, 255, 255));
        const QList<Entity *> wire = v.editor.Entities(this);
        QCOMPARE(wire.size(), 1);
        QCOMPARE(wire[0]->Type(), QString("tag"));
        QCOMPARE(wire[0]->Range(), (QList<int>{0, 3}));
    }

    // A mouse pick replaces the trigger and the query by the user name and a
    // space; the caret stands after it; a deletion inside the name drops the
    // mention and its colour, one before it moves it.
    void pickAndEdit()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type("hi @bo");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        QCOMPARE(v.editor.AutoCompleteList().size(), 2);
        // one loop and two loops read different texts
        QVERIFY2(v.editor.AutoCompleteList()[0]->Subtext().contains("profile_loops_one"), qPrintable(v.editor.AutoCompleteList()[0]->Subtext()));
        QVERIFY(v.editor.AutoCompleteList()[1]->Subtext().contains("profile_loops_other"));
        QCOMPARE(v.editor.AutoCompleteList()[1]->KwazoDisplayScreenname(), QString("@kw"));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = v.Find("Suggestion0")) && row->isVisible() && row->height() > 0);
        QTest::mouseClick(&v.window, Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        QTRY_COMPARE(v.Text(), QString("hi bob "));
        QCOMPARE(v.Caret(), 7);
        QVERIFY(!v.editor.IsAutoCompleteListOpen());
        QCOMPARE(v.Entities(), QStringList{"mention[3,6)"});
        QCOMPARE(v.editor.TappedAutoCompleteList()[0]->Id(), QString("7"));
        QCOMPARE(v.ColorAt(4), Theme("ZupoGreenColor"));
        QCOMPARE(v.editor.TotalCharsDisplay(), QString("133"));
        QTRY_VERIFY(v.Box()->hasActiveFocus());

        // a deletion before the mention moves it
        v.Key(Qt::Key_Home);
        v.Key(Qt::Key_Delete);
        QCOMPARE(v.Text(), QString("i bob "));
        QCOMPARE(v.Entities(), QStringList{"mention[2,5)"});
        // a deletion inside it drops it
        v.Key(Qt::Key_End);
        v.Key(Qt::Key_Left);
        v.Key(Qt::Key_Backspace);
        QCOMPARE(v.Text(), QString("i bo "));
        QCOMPARE(v.Entities(), QStringList{});
        QCOMPARE(v.ColorAt(3), QColor(255, 255, 255, 255));
    }

    // Near the limit a pick goes in without its space, or not at all (the
    // list then stays open at the first close request).
    void pickAtTheLimit_data()
    {
        QTest::addColumn<int>("head"); // characters before the "@"
        QTest::addColumn<QString>("after");
        QTest::newRow("fits without the space") << 137 << QString(136, 'x') + " bob";
        QTest::newRow("does not fit") << 138 << QString(137, 'x') + " @b";
    }
    void pickAtTheLimit()
    {
        QFETCH(int, head);
        QFETCH(QString, after);
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.editor.SetText(QString(head - 1, 'x'));
        v.Key(Qt::Key_End);
        v.Type(" @bo");
        QCOMPARE(v.Text().size(), 140);
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Key(Qt::Key_Down);
        v.Key(Qt::Key_Return);
        QTRY_COMPARE(v.Text(), after);
        QVERIFY(v.Text().size() <= 140);
        if (head + 3 > 140) {
            QVERIFY(v.editor.IsAutoCompleteListOpen());
            v.Key(Qt::Key_Escape);
            QVERIFY(v.editor.IsAutoCompleteListOpen());
            v.Key(Qt::Key_Escape);
            QVERIFY(!v.editor.IsAutoCompleteListOpen());
        } else {
            QCOMPARE(v.Entities(), QStringList{"mention[137,140)"});
        }
    }

    // The caret cannot stand inside a mention; selections grow to whole mentions.
    void selectionSnapping()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type("hi @bo");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Key(Qt::Key_Down);
        v.Key(Qt::Key_Return);
        QTRY_COMPARE(v.Text(), QString("hi bob "));
        QTRY_VERIFY(v.Box()->hasActiveFocus());
        QTest::qWait(150); // the pick's own caret move settles first
        v.Type("ok");      // "hi bob ok"
        v.Key(Qt::Key_Left, Qt::NoModifier, 3); // 6: the mention's end
        QCOMPARE(v.Caret(), 6);
        v.Key(Qt::Key_Left);                    // into it: its start
        QCOMPARE(v.Caret(), 3);
        v.Key(Qt::Key_Home);
        v.Key(Qt::Key_Right, Qt::ShiftModifier, 4); // [0,4) ends inside: [0,6)
        QCOMPARE(v.Box()->property("selectionStart").toInt(), 0);
        QCOMPARE(v.Box()->property("selectionEnd").toInt(), 6);
        v.Key(Qt::Key_End);
        v.Key(Qt::Key_Left, Qt::ShiftModifier, 4); // [5,9) starts inside: [3,9)
        QCOMPARE(v.Box()->property("selectionStart").toInt(), 3);
        QCOMPARE(v.Box()->property("selectionEnd").toInt(), 9);
        // the selection keeps its direction: it goes on growing to the left
        v.Key(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(v.Box()->property("selectionStart").toInt(), 2);
        QCOMPARE(v.Box()->property("selectionEnd").toInt(), 9);
    }

    // Ctrl+V inserts the clipboard's plain text at the selection, cut at the
    // limit, the caret after it; with the features off the box pastes itself.
    void paste_data()
    {
        QTest::addColumn<bool>("features");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("plain text") << true << 140 << "ab<b>big</b> & bolder" << 12;
        QTest::newRow("cut at the limit") << true << 10 << "ab<b>big</" << 10;
        QTest::newRow("features off") << false << 0 << "ab<b>big</b> & bolder" << 12;
    }
    void paste()
    {
        QFETCH(bool, features);
        QFETCH(int, max);
        EditorView v(max, features);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type("ab & bolder");
        v.Key(Qt::Key_Home);
        v.Key(Qt::Key_Right, Qt::NoModifier, 2);
        auto *mime = new QMimeData;
        mime->setHtml("<b>BIG</b>");
        mime->setText("<b>big</b>");
        QGuiApplication::clipboard()->setMimeData(mime);
        v.Key(Qt::Key_V, Qt::ControlModifier);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        QCOMPARE(v.Text(), expected.left(max ? max : expected.size()));
        QCOMPARE(v.Caret(), caret);
        QCOMPARE(v.editor.Text(), v.Text());
        // nothing bold came along
        for (QTextBlock b = v.Doc()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) QCOMPARE(it.fragment().charFormat().fontWeight(), QFont::Normal);
    }

    // The counter and the validity through typing.
    void counter_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("brush");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << 0 << "140" << "ZupoLightGrayHardBrush" << false;
        QTest::newRow("119") << 119 << "21" << "ZupoLightGrayHardBrush" << true;
        QTest::newRow("120") << 120 << "20" << "ZupoWarningBrush" << true;
        QTest::newRow("full") << 140 << "0" << "ZupoWarningBrush" << true;
        QTest::newRow("typed past the limit") << 150 << "0" << "ZupoWarningBrush" << true;
    }
    void counter()
    {
        QFETCH(int, length);
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type(QString(length, 'a'));
        QFETCH(QString, display);
        QFETCH(QString, brush);
        QFETCH(bool, valid);
        QCOMPARE(v.Text().size(), std::min(length, 140));
        QQuickItem *counter = v.Find("CharsRemaining");
        QVERIFY(counter);
        QCOMPARE(counter->property("text").toString(), display);
        QCOMPARE(counter->property("color").value<QColor>(), Theme(brush.toLatin1().constData()));
        QCOMPARE(v.editor.IsValidCaptionLength(), valid);
    }

    // Positions inside count UTF-16 units; the entities sent count code points.
    void emojiBeforeAMention()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCoreApplication::sendEvent(&v.window, &press);
        v.Type(" @bo");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Key(Qt::Key_Down);
        v.Key(Qt::Key_Return);
        QTRY_COMPARE(v.Text(), QString::fromUtf8("\xF0\x9F\x98\x80 bob "));
        QCOMPARE(v.Entities(), QStringList{"mention[3,6)"});
        QCOMPARE(v.editor.TotalChars(), 7);
        const QList<Entity *> wire = v.editor.Entities(this);
        QCOMPARE(wire.size(), 1);
        QCOMPARE(wire[0]->Range(), (QList<int>{2, 5}));
        QCOMPARE(wire[0]->Type(), QString("mention"));
        QCOMPARE(wire[0]->Id(), QString("7"));
    }

    // A newer search cancels the one before: its request is given up and its
    // late reply never reaches the list.
    void overtakenSearchGivesUp()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        _delays.insert("b", 5000);
        QStringList closed;
        connect(&_server, &StubServer::ClosedUnanswered, &v.editor,
                [&closed](const StubRequest &r) { closed << QUrl::fromPercentEncoding(r.Path()); });
        v.Type("@b");
        QTRY_COMPARE(Searches(), QStringList{"users:b"});
        QVERIFY(v.editor.IsBusy());
        v.Type("o");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        QTRY_COMPARE(closed, QStringList{"/api/users/search/b"});
        QCOMPARE(v.editor.AutoCompleteList().size(), 2);
        QCOMPARE(v.editor.AutoCompleteList()[1]->Text(), QString("u_bo"));
    }

    // A pick from the list still shown for a shorter query gives up the
    // search running for the longer one: its late reply opens nothing.
    void pickGivesUpTheRunningSearch()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        _delays.insert("bo", 3000);
        QStringList closed;
        connect(&_server, &StubServer::ClosedUnanswered, &v.editor,
                [&closed](const StubRequest &r) { closed << QUrl::fromPercentEncoding(r.Path()); });
        v.Type("@b");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Type("o");
        QTRY_COMPARE(Searches(), (QStringList{"users:b", "users:bo"}));
        QVERIFY(v.editor.IsBusy());
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = v.Find("Suggestion0")) && row->isVisible() && row->height() > 0);
        QTest::mouseClick(&v.window, Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        QTRY_COMPARE(v.Text(), QString("bob "));
        QTRY_COMPARE(closed, QStringList{"/api/users/search/bo"});
        QVERIFY(!v.editor.IsBusy());
        QVERIFY(!v.editor.IsAutoCompleteListOpen());
    }

    // The user moves down the list still shown for "@b" while the search for
    // "@bo" runs; its answer then replaces the list before Enter. The
    // suggestion moved to stays the one Enter picks while the new list offers
    // it; one the new list lacks is no longer highlighted, and Enter picks nothing.
    void lateAnswerKeepsTheHighlight_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QString>("text");
        QTest::newRow("in both lists") << 1 << "bob" << "bob ";
        QTest::newRow("only in the first") << 2 << "" << "@bo";
    }
    void lateAnswerKeepsTheHighlight()
    {
        QFETCH(int, downs);
        QFETCH(QString, highlighted);
        QFETCH(QString, text);
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        _delays.insert("bo", 3000);
        v.Type("@b");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Type("o");
        v.Key(Qt::Key_Down, Qt::NoModifier, downs);
        QVERIFY(v.editor.IsBusy()); // what was moved through is the first answer
        QCOMPARE(v.editor.AutoCompleteList().at(downs - 1)->Text(), QStringList({"bob", "u_b"}).at(downs - 1));
        QCOMPARE(v.editor.HighlightedIndex(), downs - 1);
        QTRY_VERIFY(!v.editor.IsBusy());
        QCOMPARE(v.editor.AutoCompleteList().size(), 2);
        QCOMPARE(v.editor.AutoCompleteList()[1]->Text(), QString("u_bo"));
        const int index = v.editor.HighlightedIndex();
        QCOMPARE(index >= 0 ? v.editor.AutoCompleteList().at(index)->Text() : QString(), highlighted);
        v.Key(Qt::Key_Return);
        QTRY_COMPARE(v.Text(), text);
        QCOMPARE(v.editor.IsAutoCompleteListOpen(), highlighted.isEmpty());
    }

    // Escape closes the list; Clear empties text, entities and suggestions.
    void closeAndClear()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.Type("#ab @bo");
        QTRY_VERIFY(v.editor.IsAutoCompleteListOpen());
        QTRY_VERIFY(!v.editor.IsBusy());
        v.Key(Qt::Key_Escape);
        QVERIFY(!v.editor.IsAutoCompleteListOpen());
        QVERIFY(v.editor.TagBarVisibility());
        v.editor.Clear();
        QCOMPARE(v.Text(), QString());
        QCOMPARE(v.editor.Text(), QString());
        QCOMPARE(v.Entities(), QStringList{});
        QVERIFY(v.editor.AutoCompleteList().isEmpty());
        QCOMPARE(v.editor.TotalCharsDisplay(), QString("140"));
    }

    // A loaded caption keeps its entities (ranges in code points) and their colour.
    void refreshLoadsACaption()
    {
        EditorView v(140);
        QVERIFY2(v.Show(), qPrintable(v.error));
        const QString text = QString::fromUtf8("\xF0\x9F\x98\x80 bob #ab");
        UserMentionModel mention;
        mention.SetText("bob");
        mention.SetId("7");
        mention.SetRange({2, 5});
        v.editor.Refresh(text, {&mention});
        QCOMPARE(v.Text(), text);
        QCOMPARE(v.editor.Text(), text);
        QCOMPARE(v.Caret(), int(text.size()));
        QCOMPARE(v.Entities(), QStringList{"mention[3,6)"});
        QCOMPARE(v.ColorAt(3), Theme("ZupoGreenColor"));
        QCOMPARE(v.editor.TotalCharsDisplay(), QString::number(140 - text.size()));
        v.Type(" x"); // typing finds the tag and keeps the mention
        QCOMPARE(v.Entities(), (QStringList{"mention[3,6)", "tag[7,10)"}));
    }
};

ZUPO_TEST_MAIN(TestCaptionEditor)
#include "test_caption_editor.moc"
