/*
 * Lets the user frame a picture as an avatar and writes the framed part as a JPEG. A picture comes
 * from the file picker or, when editing, from the current avatar's address by way of a draft file;
 * both end in LoadFileAsync, which decodes off the GUI thread and resets the framing. Gestures,
 * slider and rotation then change only _crop, which the canvas draws with and the final crop
 * reads. After a co_await the control may be gone, so code that touches it again checks a QPointer
 * first.
 */
#include "upload/AvatarCropControl.h"

#include "core/async/RunTracked.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "platform/imaging/Bitmap.h"
#include "platform/storage/FilePicker.h"
#include "platform/storage/Files.h"
#include "settings/ApplicationSettings.h"
#include "models/ZupoUserModel.h"
#include "upload/TransformExtensions.h"
#include "upload/UploadServices.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAvatar, "zupo.upload.avatar")

namespace zupo {

namespace {
const QStringList kPictureTypes = {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".png"),
                                   QStringLiteral(".jpeg"), QStringLiteral(".gif")};

// A picture whose size is known to be beyond the limits is never decoded.
bool IsTooLarge(const QSize &size)
{
    // An unknown size passes, which is why ReadPicture checks again after decoding. The product is
    // taken in 64 bits: two sides of 50,000 would give 2,500,000,000, more than a 32-bit int
    // holds.
    return size.isValid() && (size.width() > AvatarCropControl::MaxPixelSide ||
                              size.height() > AvatarCropControl::MaxPixelSide ||
                              qint64(size.width()) * size.height() > AvatarCropControl::MaxPixels);
}

// Qt takes this limit in megabytes. Four bytes per pixel are assumed and the added 1 makes up for
// the division rounding down: 50,000,000 pixels would give 190 and so a limit of 191.
void Limit(QImageReader &reader)
{
    // A picture that claims no size is still bounded by what the decoder may allocate.
    reader.setAllocationLimit(int(AvatarCropControl::MaxPixels * 4 / (1024 * 1024)) + 1);
}

QString LocalFile(const char *name) { return QDir(platform::storage::LocalFolder()).filePath(QString::fromLatin1(name)); }
} // namespace

AvatarCropControl::AvatarCropControl(QObject *parent)
    : NotifyControl(parent),
      _picker(new platform::storage::FilePicker(this, platform::storage::FilePicker::Library::Pictures))
{
}

// Tells a download still under way to stop, as its result would have no control to go to.
AvatarCropControl::~AvatarCropControl() { _downloads.Cancel(); }

QObject *AvatarCropControl::PickerObject() const { return _picker; }

QString AvatarCropControl::UploadNewPhoto() const { return ResourceHelper::GetString(QStringLiteral("UploadNewPhoto")); }

// The signals are sent only on a change, but passing true loads the current avatar again even if
// edit mode was already on.
void AvatarCropControl::SetIsEditAvatar(bool v)
{
    if (_isEditAvatar != v) {
        _isEditAvatar = v;
        emit IsEditAvatarChanged();
        emit PropertyChanged(QStringLiteral("IsEditAvatar"));
    }
    if (v) Track(SetupForEdit(), "avatar: the current one");
}

void AvatarCropControl::Track(QCoro::Task<> task, const char *what)
{
    _lastAction = RunTracked(std::move(task), QString::fromLatin1(what));
}

QCoro::Task<> AvatarCropControl::LastAction()
{
    // A copy, because a later Track may replace _lastAction while this one is awaited.
    auto done = _lastAction;
    if (done) co_await done->Task();
}

// The common end of a failed load. It leaves _bitmap alone, so a picture drawn before stays on the
// canvas.
void AvatarCropControl::Fail()
{
    SetIsImageLoaded(false);
    SetIsBusy(false);
    SetErrorMessage(ResourceHelper::GetString(QStringLiteral("ImageCouldNotBeLoaded")));
}

void AvatarCropControl::Invalidate() { emit CanvasInvalidated(); }

// Stores and announces the value without zooming; RangeBase_OnValueChanged does the zooming.
void AvatarCropControl::SetSlider(double v)
{
    if (_sliderValue == v) return;
    _sliderValue = v;
    emit SliderValueChanged();
}

// ---- picking and loading

void AvatarCropControl::PreviewContainer_Click() { Track(PickAsync(), "avatar: pick a picture"); }

QCoro::Task<> AvatarCropControl::PickAsync()
{
    QPointer<AvatarCropControl> self(this);
    auto pick = _picker->PickSingleFileAsync(kPictureTypes);
    const std::optional<QString> file = co_await pick;
    if (!self || !file) co_return; // a cancelled picker keeps the current picture
    auto load = LoadFileAsync(*file);
    co_await load;
}

QCoro::Task<> AvatarCropControl::SetupForEdit()
{
    QPointer<AvatarCropControl> self(this);
    const auto user = ApplicationSettings::Current().User();
    if (!user) {
        Fail();
        co_return;
    }
    SetSecondaryBrush(user->ProfileBgBrush());
    auto load = LoadAvatarFromUriAsync(user->AvatarUrl());
    co_await load;
}

QCoro::Task<> AvatarCropControl::LoadAvatarFromUriAsync(QString url)
{
    QPointer<AvatarCropControl> self(this);
    SetIsBusy(true);
    const QUrl address(url);
    WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr;
    // Only absolute http and https addresses are fetched; an empty address or a local path fails
    // here, before any request.
    if (!api || !address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
        Fail();
        co_return;
    }
    // The transport sends the session header only to Zupo's own hosts.
    auto fetch = api->GetZupoAuthStream(address.toString(), std::nullopt, WebDataProvider::MaxStreamBytes, _downloads.Token());
    auto result = co_await fetch;
    if (!self) co_return;
    if (result.HasError() || !result.Model) {
        qCInfo(lcAvatar) << "the current avatar could not be fetched";
        Fail();
        co_return;
    }
    const QByteArray bytes = result.Model->readAll();
    // The download goes to a file because both LoadFileAsync and the later crop read the picture
    // by path.
    const QString draft = LocalFile(AvatarDraftFileName);
    bool written = !bytes.isEmpty();
    if (written) {
        try {
            co_await platform::storage::WriteFileAsync(draft, bytes);
        } catch (const platform::storage::StorageError &) {
            written = false;
        }
        if (!self) co_return;
    }
    if (!written) {
        Fail();
        co_return;
    }
    auto load = LoadFileAsync(draft);
    co_await load;
}

// Returns a null image for anything unreadable or too large. The size is checked before decoding,
// to spare the memory, and again afterwards for formats that do not tell it up front. The auto
// transform turns the picture upright according to its orientation tag.
QImage AvatarCropControl::ReadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    Limit(reader);
    if (IsTooLarge(reader.size())) return {};
    QImage image = reader.read();
    if (image.isNull() || IsTooLarge(image.size())) return {};
    return image;
}

QCoro::Task<bool> AvatarCropControl::LoadFileAsync(QString file)
{
    QPointer<AvatarCropControl> self(this);
    // Numbers the loads so that the latest wins. If a first load has 1 and a second starts with 2,
    // the first finds 2 on its return and leaves without touching the state, whichever finishes
    // first.
    const int generation = ++_loadGeneration;
    SetIsBusy(true);
    SetErrorMessage(QString());
    // Cleared before the wait, so GetCroppedImageAsync returns an empty path during a load instead
    // of cropping the previous picture.
    _selectedImageFile.clear();
    _image = QImage();
    // The job captures only the path, so it can finish on its thread even if the control is
    // destroyed meanwhile.
    auto job = [file] { return ReadPicture(file); };
    auto read = DispatcherEx::RunOnThreadPool(std::move(job));
    const QImage image = co_await read;
    // A newer pick overtook this load: it owns the control now.
    if (!self || generation != _loadGeneration) co_return false;
    if (image.isNull()) {
        qCInfo(lcAvatar) << "not a picture that can be used";
        Fail();
        co_return false;
    }
    _bitmap = image;
    Invalidate();
    _selectedImageFile = file;
    _image = image;
    UpdateCrop(image.width(), image.height());
    SetIsBusy(false);
    SetIsImageLoaded(true);
    co_return true;
}

// ---- framing

void AvatarCropControl::UpdateCrop(double width, double height)
{
    // SetSlider emits a change that a bound slider may report back through
    // RangeBase_OnValueChanged; the flag makes that call return before it zooms a crop not yet set
    // up.
    _ignoreSliderChange = true;
    SetSlider(SliderMinimum());
    _ignoreSliderChange = false;
    _crop.SetUp(platform::geometry::Matrix::Identity(), QSizeF(width, height), _window);
    Invalidate();
}

void AvatarCropControl::SetPreviewSize(double width, double height)
{
    // Empty and unchanged sizes are ignored, since a new size starts the framing over and discards
    // the user's zoom and position. Without a picture the size is just kept for the next load.
    if (width <= 0 || height <= 0 || QSizeF(width, height) == _window) return;
    _window = QSizeF(width, height);
    if (!_image.isNull()) UpdateCrop(_image.width(), _image.height());
}

// Returns true only for an inertial step for which _crop.Step reported a hit; a step made by the
// finger itself gives false.
bool AvatarCropControl::PreviewElement_OnManipulationDelta(double scale, double dx, double dy, bool isInertial)
{
    if (!IsImageLoaded() || _image.isNull()) return false;
    const QPointF centre = _crop.Bounds().center();
    const bool hit = _crop.Step(scale, dx, dy, centre);
    Invalidate();
    return hit && isInertial;
}

void AvatarCropControl::RangeBase_OnValueChanged(double value)
{
    // After this check the value is stored even without a picture, but the crop is zoomed only
    // when one is loaded.
    if (_ignoreSliderChange) return;
    SetSlider(value);
    if (!IsImageLoaded() || _image.isNull()) return;
    _crop.Zoom(value);
    Invalidate();
}

void AvatarCropControl::Rotate_Click()
{
    _crop.QuarterTurn();
    Invalidate();
}

QTransform AvatarCropControl::GetMatrix(const platform::geometry::Matrix &m)
{
    return QTransform(float(m.M11), float(m.M12), float(m.M21), float(m.M22), float(m.OffsetX), float(m.OffsetY));
}

void AvatarCropControl::CanvasControl_Draw(QPainter &painter) const
{
    if (_bitmap.isNull()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QPointF(CanvasRadius, CanvasRadius), CanvasRadius, CanvasRadius);
    // The clip is set before the picture's transform, so the circle stays fixed on the canvas
    // while the picture moves, scales and turns beneath it.
    painter.setClipPath(circle);
    // The true argument combines the framing with the transform the painter already has instead of
    // replacing it.
    painter.setTransform(GetMatrix(_crop.Matrix()), true);
    painter.drawImage(QPointF(0, 0), _bitmap);
}

void AvatarCropControl::AvatarCropControl_OnUnloaded()
{
    // Releases only the drawn copy. The chosen file and the framing remain, so the picture can
    // still be cropped.
    _bitmap = QImage();
    Invalidate();
}

// ---- the framed picture

QCoro::Task<QString> AvatarCropControl::GetCroppedImageAsync()
{
    // An empty path means that there is no picture or that writing failed; the reason for a
    // failure goes only to the log.
    if (!IsImageLoaded() || _selectedImageFile.isEmpty()) co_return QString();
    QPointer<AvatarCropControl> self(this);
    SetIsBusy(true);
    QString file;
    try {
        auto create = CreateCroppedBitmapFileAsync(_selectedImageFile);
        file = co_await create;
    } catch (const std::exception &e) {
        qCInfo(lcAvatar) << "the framed picture could not be written:" << e.what();
    }
    if (self) SetIsBusy(false);
    co_return file;
}

QCoro::Task<QString> AvatarCropControl::CreateCroppedBitmapFileAsync(QString source)
{
    // Framing, window and target are copied before the job starts, so gestures made while it runs
    // do not alter the result and the worker never touches the control.
    const platform::geometry::MatrixTransform framing(_crop.Matrix());
    const auto window = _window;
    const QString target = LocalFile(AvatarFileName);
    auto job = [source, framing, window, target]() -> QString {
        QImageReader probe(source);
        // The source is read afresh from disk and may have changed since it was loaded, so its
        // size is checked again before the full decode.
        if (IsTooLarge(probe.size())) throw std::runtime_error("the picture is too large");
        const auto decoder = platform::imaging::BitmapDecoder::FromFile(source);
        if (decoder.Pixels().isNull()) throw std::runtime_error("the picture cannot be read");
        platform::imaging::BitmapEncoder encoder;
        // The framing was made on the upright picture while the decoder holds stored pixels, so
        // the orientation is passed along. The casts cut fractions off: a window 300.6 wide gives
        // 300.
        BitmapEncoderExtensions::ApplyTransform(encoder, framing, decoder.Orientation(), decoder,
                                                quint32(window.width()), quint32(window.height()));
        // The crop is of the stored pixels; JPEG written here keeps no orientation
        // tag, so the part is turned upright as the window showed it. Always JPEG:
        // it is what the avatar upload sends, and Qt cannot write every format it reads (GIF).
        const QImage part = platform::imaging::Oriented(encoder.Apply(decoder.Pixels()), decoder.Orientation());
        const QByteArray jpeg = platform::imaging::BitmapEncoder::EncodeJpeg(part, 95);
        if (jpeg.isEmpty() || !platform::storage::WriteFileAtomically(target, jpeg))
            throw std::runtime_error("the framed picture cannot be written");
        return target;
    };
    auto run = DispatcherEx::RunOnThreadPool(std::move(job));
    const QString file = co_await run;
    co_return file;
}

// ---- the canvas

AvatarCanvas::AvatarCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AvatarCanvas::setControl(QObject *c)
{
    // Null or an object of another type gives a null control, which detaches the canvas.
    auto *control = qobject_cast<AvatarCropControl *>(c);
    if (control == _control) return;
    // Without this the previous control would go on triggering repaints of this canvas.
    disconnect(_connection);
    _control = control;
    if (control) _connection = connect(control, &AvatarCropControl::CanvasInvalidated, this, [this] { update(); });
    emit controlChanged();
    update();
}

void AvatarCanvas::paint(QPainter *painter)
{
    if (_control) _control->CanvasControl_Draw(*painter);
}

} // namespace zupo
