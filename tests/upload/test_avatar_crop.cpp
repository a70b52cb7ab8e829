// Framing and sending an avatar as the user does it: pictures picked through
// the picker, framed by gestures, the slider and quarter turns, written at the
// picture's resolution; the edit avatar modal in the popup layer of a real
// window, against a scripted server.
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "app/application/App.h"
#include "app/navigation/PopupPageManager.h"
#include "core/ResourceHelper.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/storage/FilePicker.h"
#include "platform/storage/Files.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "upload/AvatarCropControl.h"
#include "upload/FullScreenEditAvatarModal.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"

using namespace zupo;
using zupo::test::Await;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Four quarters of clearly different colours.
QImage Quarters(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    // The left and top halves use integer division and the others take the remainder, so an odd
    // size leaves no unpainted strip: for a width of 5 the columns are 2 and 3.
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

QByteArray Jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPG", 95);
    return bytes;
}

// A JPEG whose EXIF orientation tag is `orientation` (big-endian TIFF, one entry).
QByteArray WithOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The lengths are given explicitly throughout because the byte strings contain zeros, at which
    // a plain C string would end. The last four bytes of this header, 8, are the offset of the
    // directory, which therefore has to follow the header directly.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                                    // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);                  // orientation, SHORT, 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    // A SHORT sits at the front of the entry's four-byte value field, so the two orientation bytes
    // are padded here to keep the next field in place.
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4);                                  // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker. The TIFF part is 26 bytes
    // and the Exif prefix 6, so the length is 34, written as 00 22.
    const int length = payload.size() + 2;
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    // The segment goes between the two-byte start-of-image marker and the rest of the JPEG, where
    // readers look for EXIF data.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Compares channel by channel and ignores alpha. The default tolerance leaves room for JPEG loss
// and scaling but still tells the four quarter colours apart, as any two of them differ by 255 in
// at least one channel.
bool Near(QRgb a, QRgb b, int tolerance = 60)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

const QByteArray UserReply =
    "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"avatarUrl\":\"https:/" "/media.example/new.jpg\"}}";
} // namespace

// The tests share one app, one server and one window, set up once; init restores the replies, the
// stored session and the user before each test. The server handler and the picker responder read
// the members below when they are called, so a test scripts its case by changing them before it
// acts. Framing tests drive a bare control directly, while submit and closing tests go through the
// modal in the window.
class TestAvatarCrop : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    StubServer _server;
    std::unique_ptr<App> _app;
    test::FrameWindow _frames;
    // No value stands for a picker the user cancelled.
    std::optional<QString> _pick;
    StubReply _avatar;      // GET of the current avatar
    StubReply _mediaUpload; // PUT of the picture
    StubReply _userUpdate;  // PUT of the user

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        // The file is closed, and so flushed, when it goes out of scope, which means the returned
        // path can be read at once. A file that cannot be opened gives an empty path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return path;
    }
    QString WritePicture(const QString &name, const QImage &image)
    {
        // The image format follows from the suffix of the name, so callers must pass one.
        QImageWriter w(_dir.filePath(name));
        return w.write(image) ? _dir.filePath(name) : QString();
    }
    // Picks the file through the control's own button path.
    void Pick(AvatarCropControl &c, const QString &file)
    {
        // Has to be set before the click, since the responder hands out this value. It stays set
        // until init or the test itself resets it.
        _pick = file;
        c.PreviewContainer_Click();
        // The click only starts the loading; waiting for its action lets callers check the outcome
        // directly.
        Await(c.LastAction());
    }
    QList<StubRequest> Sent(const QByteArray &method, const QByteArray &path) const
    {
        // Matches the method and the whole path exactly and keeps the server's order, so the size
        // of the result tells how often a request was made.
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Method == method && r.Path() == path) out << r;
        return out;
    }
    // Null when the popup frame shows nothing, which the tests use to see that a closed modal has
    // really gone.
    QObject *Modal() const { return PopupPageManager::Current()->Frame()->Content(); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QVERIFY(_server.Start());
        // The user id in the path is the one init signs in with. Any other request gets a 404, so
        // a wrong address shows up as a failed step.
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Method == "GET" && r.Path() == "/avatars/me.jpg") return _avatar;
            if (r.Method == "PUT" && r.Path().startsWith("/upload/avatars/")) return _mediaUpload;
            if (r.Method == "PUT" && r.Path() == "/users/42") return _userUpdate;
            return StubReply::Json("{}", 404);
        });
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        // The API is looked up at each call instead of being kept as a pointer; the app is started
        // first so that there is one to return.
        UploadServices::Current().Api = [] { return &App::Api(); };
        RegisterUploadQmlTypes();
        FullScreenEditAvatarModal::Register();
        // A filter list that differs in content or order is answered like a cancelled pick, so
        // every test that expects a loaded picture would then fail.
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &types) {
            // the five picture filters, in order
            if (types != QStringList{".bmp", ".jpg", ".png", ".jpeg", ".gif"}) return std::optional<QString>();
            return _pick;
        });
        // Show returns an empty string on success and otherwise the text used as the failure
        // message. The window stays up for all tests.
        const QString shown = _frames.Show(PopupPageManager::Current()->Frame(), QSize(900, 700));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        _server.ClearRequests();
        _pick.reset();
        // At 300x200 the first framing covers a 200x200 square, the size submit expects to be
        // uploaded.
        _avatar = StubReply::Text(Jpeg(Quarters(300, 200)));
        _avatar.Headers = {{"Content-Type", "image/jpeg"}};
        _mediaUpload = StubReply::Text("");
        // The key travels in a header of the picture's reply, and submit looks for it again in the
        // body of the user update.
        _mediaUpload.Headers = {{"X-Upload-Key", "up-1"}};
        _userUpdate = StubReply::Json(UserReply);
        auto session = std::make_shared<ZupoAuthToken>();
        session->SetUserId(QStringLiteral("42"));
        session->SetKey(QStringLiteral("k"));
        ApplicationSettings::Current().SetZupoSession(session);
        auto me = std::make_shared<ZupoUserModel>();
        me->SetUserId(QStringLiteral("42"));
        me->SetProfileBackground(QStringLiteral("0x33ccbf"));
        // Points at the stub server, at the path its handler answers with the current avatar.
        me->SetAvatarUrl(_server.BaseUrl().toString() + QStringLiteral("/avatars/me.jpg"));
        ApplicationSettings::Current().SetUser(me);
    }
    void cleanup()
    {
        // A test that failed halfway can leave the modal open. Since the popup frame is shared,
        // the next test may only start once its content is gone.
        if (PopupPageManager::Current()->IsOpen()) PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!Modal());
    }
    void cleanupTestCase()
    {
        // Undone in the reverse order of initTestCase: the responder, which captures this object,
        // then the window, then the app.
        platform::storage::FilePicker::SetTestResponder({});
        _frames.Reset();
        _app.reset();
    }

    // The shorter side fills the 120-unit window and the picture is centred
    // along its longer side, whatever the picture was before.
    void framing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPointF>("offset");
        // The scale is 120 / 300 = 0.4, which makes the picture 160x120. The 40 units too many are
        // split evenly, hence the offset of -20; the portrait row is the same along the other
        // axis.
        QTest::newRow("landscape") << QSize(400, 300) << QPointF(-20, 0);
        QTest::newRow("portrait") << QSize(300, 400) << QPointF(0, -20);
        QTest::newRow("square") << QSize(300, 300) << QPointF(0, 0);
    }
    void framing()
    {
        QFETCH(QSize, size);
        QFETCH(QPointF, offset);
        AvatarCropControl c;
        // A first picture of another shape, zoomed in, leaves a different scale, offset and slider
        // value behind. Anything not reset by the second pick fails the checks below.
        Pick(c, WritePicture(QStringLiteral("first.png"), Quarters(500, 100)));
        c.RangeBase_OnValueChanged(2.5);
        Pick(c, WritePicture(QStringLiteral("picked.png"), Quarters(size.width(), size.height())));
        QVERIFY(c.IsImageLoaded());
        QVERIFY(!c.IsBusy());
        QCOMPARE(c.SliderValue(), 1.0);
        const auto m = c.Framing().Matrix();
        QCOMPARE(m.M11, 0.4);
        QCOMPARE(m.M22, 0.4);
        QCOMPARE(QPointF(m.OffsetX, m.OffsetY), offset);
    }

    // Gesture steps and the slider keep the window covered: a pinch below
    // the cover snaps to it (and ends inertia), a drag stops at the edge,
    // the slider's 1 is the cover and 2 twice it.
    void limits_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<bool>("endsInertia");
        // Half the size would be 80x60, less than the window, so the cover of 160x120 returns.
        QTest::newRow("pinch smaller") << "pinch 0.5" << QRectF(-20, 0, 160, 120) << true;
        // Scaling is about the window's centre (60, 60): the left edge goes from -20 to 60 - 80 *
        // 2 = -100 and the top from 0 to 60 - 60 * 2 = -60.
        QTest::newRow("pinch larger") << "pinch 2" << QRectF(-100, -60, 320, 240) << false;
        // The left edge would move from -20 to 30 and uncover the window, so it stops at 0.
        QTest::newRow("drag right") << "drag 50" << QRectF(0, 0, 160, 120) << true;
        // The left edge may go down to 120 - 160 = -40, so -30 is within the range and the step
        // does not end the inertia.
        QTest::newRow("drag left a little") << "drag -10" << QRectF(-30, 0, 160, 120) << false;
        QTest::newRow("slider 1") << "slider 1" << QRectF(-20, 0, 160, 120) << false;
        QTest::newRow("slider 2") << "slider 2" << QRectF(-100, -60, 320, 240) << false;
    }
    void limits()
    {
        QFETCH(QString, action);
        QFETCH(QRectF, bounds);
        QFETCH(bool, endsInertia);
        AvatarCropControl c;
        Pick(c, WritePicture(QStringLiteral("landscape.png"), Quarters(400, 300)));
        QVERIFY(c.IsImageLoaded());
        const QStringList parts = action.split(u' ');
        const double v = parts[1].toDouble();
        // Stays false for the slider, which reports nothing about inertia.
        bool ended = false;
        // A pinch passes its factor with no movement; a drag passes the factor 1, which leaves the
        // size alone, and a horizontal movement.
        if (parts[0] == QLatin1String("pinch")) ended = c.PreviewElement_OnManipulationDelta(v, 0, 0, true);
        else if (parts[0] == QLatin1String("drag")) ended = c.PreviewElement_OnManipulationDelta(1, v, 0, true);
        else c.RangeBase_OnValueChanged(v);
        const QRectF got = c.Framing().Bounds();
        QVERIFY2(std::abs(got.x() - bounds.x()) < 1e-6 && std::abs(got.y() - bounds.y()) < 1e-6 &&
                     std::abs(got.width() - bounds.width()) < 1e-6 && std::abs(got.height() - bounds.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        QCOMPARE(ended, endsInertia);
    }

    // A picture, stored upright or turned (EXIF orientation 6), framed by
    // drags, quarter turns and the slider, is written showing what the
    // window showed.
    void croppedAsShown_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("steps");
        for (int o : {1, 6}) {
            const QByteArray tag = o == 1 ? "upright, " : "stored turned, ";
            QTest::newRow(tag + "first framing") << o << "";
            QTest::newRow(tag + "dragged") << o << "drag";
            // This row zooms as well, so the check for the exact 200x200 output is skipped: at 1.5
            // the window spans only about 133 of the 200 pixels.
            QTest::newRow(tag + "turned") << o << "turn zoom";
            QTest::newRow(tag + "dragged, turned, zoomed") << o << "drag turn zoom";
        }
    }
    void croppedAsShown()
    {
        QFETCH(int, orientation);
        QFETCH(QString, steps);
        // stored 300x200; with orientation 6 shown upright as 200x300
        const QString file = Write(QStringLiteral("turned.jpg"), WithOrientation(Jpeg(Quarters(300, 200)), quint16(orientation)));
        AvatarCropControl c;
        Pick(c, file);
        QVERIFY(c.IsImageLoaded());
        QCOMPARE(c.Image().size(), orientation == 6 ? QSize(200, 300) : QSize(300, 200));
        // Steps run in the order written, and an empty list leaves the first framing. The drag of
        // (15, 25) moves the picture along its longer side only: upright it is 180x120, so x goes
        // from -30 to -15 while y is held at 0; stored turned it is 120x180, so y goes from -30 to
        // -5.
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("drag")) c.PreviewElement_OnManipulationDelta(1, 15, 25, false);
            else if (step == QLatin1String("turn")) c.Rotate_Click();
            else c.RangeBase_OnValueChanged(1.5);
        }

        QImage shown(120, 120, QImage::Format_RGB32);
        // A part of the window the picture failed to cover would stay black and differ from the
        // written file.
        shown.fill(Qt::black);
        {
            QPainter p(&shown);
            c.CanvasControl_Draw(p);
        }
        const QString cropped = Await(c.GetCroppedImageAsync());
        QCOMPARE(QFileInfo(cropped).fileName(), QStringLiteral("avatar"));
        // The file name has no suffix, so the format is recognised from the content.
        QImageReader reader(cropped);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // Brought to the window's size so that the same coordinates mean the same spot in both
        // images.
        const QImage written = reader.read().scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // at the picture's own resolution: the shorter side (200 pixels) filled the 120-unit window
        if (!steps.contains(QLatin1String("zoom"))) QCOMPARE(QImageReader(cropped).size(), QSize(200, 200));
        int compared = 0;
        // The grid has 18 x 18 = 324 points. With neighbours 5 pixels away it reads from 21 to 99,
        // inside the 120-pixel image.
        for (int y = 26; y <= 94; y += 4)
            for (int x = 26; x <= 94; x += 4) {
                // away from the edges between the quarters (the two scalings blur them differently)
                bool uniform = true;
                for (int dy = -5; dy <= 5; dy += 5)
                    for (int dx = -5; dx <= 5; dx += 5)
                        uniform = uniform && Near(shown.pixel(x + dx, y + dy), shown.pixel(x, y), 20);
                if (!uniform) continue;
                ++compared;
                QVERIFY2(Near(shown.pixel(x, y), written.pixel(x, y)),
                         qPrintable(QStringLiteral("at %1,%2: %3 vs %4").arg(x).arg(y)
                                        .arg(shown.pixel(x, y), 0, 16).arg(written.pixel(x, y), 0, 16)));
            }
        // Without this the test would pass if the uniformity check had skipped every point.
        QVERIFY(compared > 50);
    }

    // Files that are not usable pictures end in the load error with nothing
    // loaded; a cancelled picker keeps the picture there was.
    void unusableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("corrupt") << "corrupt";
        QTest::newRow("huge") << "huge";
        QTest::newRow("missing") << "missing";
    }
    void unusableFiles()
    {
        QFETCH(QString, kind);
        AvatarCropControl c;
        QString file;
        // The corrupt file starts with a JPEG's first two bytes and goes on as text. The huge one
        // is a single pixel over the side limit, but only 2 pixels high and one bit deep, so it
        // costs little to create.
        if (kind == QLatin1String("corrupt")) file = Write(QStringLiteral("bad.jpg"), "\xff\xd8 not a picture");
        else if (kind == QLatin1String("huge")) file = WritePicture(QStringLiteral("huge.png"), QImage(AvatarCropControl::MaxPixelSide + 1, 2, QImage::Format_Mono));
        else file = _dir.filePath(QStringLiteral("gone.png"));
        Pick(c, file);
        QVERIFY(!c.IsImageLoaded());
        QVERIFY(!c.IsBusy());
        QCOMPARE(c.ErrorMessage(), ResourceHelper::GetString(QStringLiteral("ImageCouldNotBeLoaded")));
        // With nothing loaded, cropping still completes and gives an empty path.
        QVERIFY(Await(c.GetCroppedImageAsync()).isEmpty());
    }
    void cancelledPickerKeepsPicture()
    {
        AvatarCropControl c;
        const QString file = WritePicture(QStringLiteral("keep.png"), Quarters(300, 300));
        Pick(c, file);
        // Zoomed away from the first framing, so that a cancelled pick which framed the picture
        // anew would change the matrix.
        c.RangeBase_OnValueChanged(2);
        const auto before = c.Framing().Matrix();
        // Pick would set a file again, so the click and the wait are done by hand with no value
        // left to return.
        _pick.reset();
        c.PreviewContainer_Click();
        Await(c.LastAction());
        QVERIFY(c.IsImageLoaded());
        QCOMPARE(c.SelectedImageFile(), file);
        QCOMPARE(c.Framing().Matrix(), before);
    }

    // The modal loads the current avatar, submits it in two steps and closes;
    // the stored user takes the new address only when both steps succeeded.
    void submit_data()
    {
        QTest::addColumn<int>("mediaStatus");
        QTest::addColumn<int>("userStatus");
        QTest::addColumn<bool>("userPut");
        QTest::addColumn<bool>("stored");
        QTest::newRow("both succeed") << 200 << 200 << true << true;
        // The user status plays no part here, because the second request is not sent once the
        // first has failed.
        QTest::newRow("picture refused") << 500 << 200 << false << false;
        QTest::newRow("user update refused") << 200 << 400 << true << false;
    }
    void submit()
    {
        // Any warning logged during the test, such as one from QML, makes it fail.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QFETCH(int, mediaStatus);
        QFETCH(int, userStatus);
        QFETCH(bool, userPut);
        QFETCH(bool, stored);
        _mediaUpload.Status = mediaStatus;
        // Keeps the first submit running long enough for the second one below to overlap it.
        _mediaUpload.DelayMs = 200;
        _userUpdate.Status = userStatus;
        if (userStatus != 200) _userUpdate.Body = "{\"code\":\"400\",\"error\":\"no\",\"success\":false}";
        const QString oldAvatar = ApplicationSettings::Current().User()->AvatarUrl();

        FullScreenEditAvatarModal::Open();
        QTRY_VERIFY(qobject_cast<FullScreenEditAvatarModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenEditAvatarModal *>(Modal());
        QCOMPARE(modal->SecondaryBrush(), QColor(0x33, 0xcc, 0xbf));
        QTRY_VERIFY(modal->CropControl()->IsImageLoaded());
        QCOMPARE(Sent("GET", "/avatars/me.jpg").size(), 1);
        QVERIFY(QFileInfo::exists(QDir(platform::storage::LocalFolder()).filePath(QStringLiteral("avatar-draft"))));

        QVERIFY(_frames.Click("Submit"));
        modal->Submit_Click(); // a second submit while the first runs does nothing
        // Holds for all three rows: the modal closes after a refused step too.
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        // The handler accepts any name under this folder, so the exact path is checked only here.
        const auto media = Sent("PUT", "/upload/avatars/1.3.4.jpg");
        QCOMPARE(media.size(), 1);
        QCOMPARE(QImage::fromData(media.first().Body, "JPG").size(), QSize(200, 200));
        QCOMPARE(Sent("PUT", "/users/42").size(), userPut ? 1 : 0);
        if (userPut) QVERIFY(QString::fromUtf8(Sent("PUT", "/users/42").first().Body).contains(QStringLiteral("up-1")));
        QCOMPARE(ApplicationSettings::Current().User()->AvatarUrl(),
                 stored ? QStringLiteral("https:/" "/media.example/new.jpg") : oldAvatar);
    }

    // No avatar to load: the modal shows the load error, and submit closes it without a request.
    void submitWithoutPicture()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // A failed download has to end in the same error text as an unusable file.
        _avatar = StubReply::Text("gone", 404);
        FullScreenEditAvatarModal::Open();
        QTRY_VERIFY(qobject_cast<FullScreenEditAvatarModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenEditAvatarModal *>(Modal());
        QTRY_COMPARE(modal->CropControl()->ErrorMessage(), ResourceHelper::GetString(QStringLiteral("ImageCouldNotBeLoaded")));
        QVERIFY(_frames.Item("ErrorMessage", true));
        QVERIFY(_frames.Click("Submit"));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QVERIFY(Sent("PUT", "/upload/avatars/1.3.4.jpg").isEmpty());
        QVERIFY(Sent("PUT", "/users/42").isEmpty());
    }

    // Closing the modal while the current avatar is still on its way (a slow
    // reply) ends the control's download with it: its last action finishes
    // there, not when the reply comes, and nothing is left waiting for it.
    void closingWhileTheAvatarDownloads()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _avatar.DelayMs = 120000; // far beyond any wait here
        FullScreenEditAvatarModal::Open();
        QTRY_VERIFY(qobject_cast<FullScreenEditAvatarModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenEditAvatarModal *>(Modal());
        // Waits until the request has arrived, so that the modal is closed during a download that
        // is truly under way.
        QTRY_COMPARE(Sent("GET", "/avatars/me.jpg").size(), 1);
        QVERIFY(modal->CropControl()->IsBusy());
        // Taken before closing, because the modal and its control must not be touched once the
        // popup has let go of them.
        auto download = modal->CropControl()->LastAction();
        QVERIFY(!download.isReady());
        QVERIFY(_frames.Click("Cancel"));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QTRY_VERIFY(!Modal());
        // The reply is two minutes away, so the action can only be finished in time by the closing
        // itself.
        QTRY_VERIFY(download.isReady());
    }

    // Cancel and a press on the backdrop close; a press inside the modal does not.
    void closing()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        FullScreenEditAvatarModal::Open();
        QTRY_VERIFY(qobject_cast<FullScreenEditAvatarModal *>(Modal()));
        QVERIFY(_frames.Click("Container"));
        // There is no event to wait for when nothing should happen; the pause gives a mistaken
        // close time to show.
        QTest::qWait(50);
        QVERIFY(PopupPageManager::Current()->IsOpen());
        // This corner of the 900x700 window lies outside the modal, on the backdrop.
        QTest::mouseClick(&_frames.Window, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QTRY_VERIFY(!Modal());
        FullScreenEditAvatarModal::Open();
        QTRY_VERIFY(qobject_cast<FullScreenEditAvatarModal *>(Modal()));
        QVERIFY(_frames.Click("Cancel"));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QVERIFY(Sent("PUT", "/upload/avatars/1.3.4.jpg").isEmpty());
    }
};

ZUPO_TEST_MAIN(TestAvatarCrop)
#include "test_avatar_crop.moc"
