#pragma once
// Chooses and frames a profile picture: a picked file, or the user's current
// avatar, shown through a circular window, framed by drag, pinch, a zoom
// slider and quarter turns, and written at the picture's own resolution to
// the local file "avatar". The sign-up page embeds it (pick mode); the edit
// avatar modal holds one in edit mode.

#include "account/SignupPage.h"
#include "app/controls/NotifyControl.h"
#include "core/async/Async.h"
#include "upload/CropController.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class QPainter;

namespace platform::storage {
class FilePicker;
}

namespace zupo {

class AvatarCropControl : public NotifyControl, public IAvatarCropControl
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsImageLoaded)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QString, ErrorMessage)
    Q_PROPERTY(bool IsEditAvatar READ IsEditAvatar WRITE SetIsEditAvatar NOTIFY IsEditAvatarChanged)
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    Q_PROPERTY(QString UploadNewPhoto READ UploadNewPhoto CONSTANT)
    // The zoom slider: the code moves it to its minimum at each new framing.
    Q_PROPERTY(double SliderValue READ SliderValue NOTIFY SliderValueChanged)
    Q_PROPERTY(double SliderMinimum READ SliderMinimum CONSTANT)
    Q_PROPERTY(double SliderMaximum READ SliderMaximum CONSTANT)
    Q_PROPERTY(QObject *Picker READ PickerObject CONSTANT)

public:
    static constexpr const char *AvatarFileName = "avatar";
    static constexpr const char *AvatarDraftFileName = "avatar-draft";
    // The canvas draws a circle of this radius at (radius, radius).
    static constexpr double CanvasRadius = 60;
    // Pictures beyond these are refused before they are decoded.
    static constexpr int MaxPixelSide = 16384;
    static constexpr qint64 MaxPixels = 50'000'000;

    explicit AvatarCropControl(QObject *parent = nullptr);
    ~AvatarCropControl() override;

    bool IsEditAvatar() const { return _isEditAvatar; }
    // Setting it to true (each time) loads the current avatar.
    void SetIsEditAvatar(bool v);
    QString UploadNewPhoto() const;
    double SliderValue() const { return _sliderValue; }
    static double SliderMinimum() { return 1; }
    static double SliderMaximum() { return 4; }
    platform::storage::FilePicker *Picker() const { return _picker; }
    QObject *PickerObject() const;
    const CropController &Framing() const { return _crop; }
    // The loaded picture, upright (its orientation tag applied); null when none.
    const QImage &Image() const { return _image; }
    QString SelectedImageFile() const { return _selectedImageFile; }
    // The crop window (the actual size of the preview element).
    QSizeF Window() const { return _window; }

    // ---- element events
    Q_INVOKABLE void PreviewContainer_Click();
    Q_INVOKABLE void Rotate_Click();
    Q_INVOKABLE void RangeBase_OnValueChanged(double value);
    // One gesture step; true when it hit a limit (an inertial gesture then ends).
    Q_INVOKABLE bool PreviewElement_OnManipulationDelta(double scale, double dx, double dy, bool isInertial);
    Q_INVOKABLE void SetPreviewSize(double width, double height);
    Q_INVOKABLE void AvatarCropControl_OnUnloaded();

    // ---- operations
    QCoro::Task<> PickAsync();
    QCoro::Task<> SetupForEdit();
    QCoro::Task<> LoadAvatarFromUriAsync(QString url) override;
    // False (and the load error shown) when the file is not a picture that can be used.
    QCoro::Task<bool> LoadFileAsync(QString file);
    QCoro::Task<QString> GetCroppedImageAsync() override;
    QCoro::Task<QString> CreateCroppedBitmapFileAsync(QString source);
    void UpdateCrop(double width, double height);
    static QTransform GetMatrix(const platform::geometry::Matrix &m);
    // Draws the circular preview (the canvas's draw event).
    void CanvasControl_Draw(QPainter &painter) const;
    // The last started pick or load (tests await it).
    QCoro::Task<> LastAction();

    // Reads an upright picture: null when it cannot be read or is too large.
    static QImage ReadPicture(const QString &path);

signals:
    void IsEditAvatarChanged();
    void SliderValueChanged();
    void CanvasInvalidated();

private:
    void Track(QCoro::Task<> task, const char *what);
    void Fail();
    void Invalidate();
    void SetSlider(double v);

    CropController _crop;
    QSizeF _window{2 * CanvasRadius, 2 * CanvasRadius};
    QString _selectedImageFile;
    QImage _image;
    QImage _bitmap;
    bool _ignoreSliderChange = false;
    bool _isEditAvatar = false;
    double _sliderValue = 1;
    int _loadGeneration = 0;
    // Cancelled when the control goes: the current avatar's download ends
    // with it rather than waiting on for a reply nobody reads.
    CancellationTokenSource _downloads;
    platform::storage::FilePicker *_picker;
    std::shared_ptr<TaskCompletionSource<>> _lastAction;
};

// The circular preview of an AvatarCropControl in a view (the canvas).
class AvatarCanvas : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *control READ control WRITE setControl NOTIFY controlChanged)
public:
    explicit AvatarCanvas(QQuickItem *parent = nullptr);
    QObject *control() const { return _control; }
    void setControl(QObject *c);
    void paint(QPainter *painter) override;

signals:
    void controlChanged();

private:
    QPointer<AvatarCropControl> _control;
    QMetaObject::Connection _connection;
};

} // namespace zupo
