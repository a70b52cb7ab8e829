#pragma once
// Changes the caption of a published post: its video loops beside the
// caption editor (mention and tag suggestions, 140 characters), Save sends
// the caption and its entities, and
// a saved caption goes into the data-consistency cache so lists restored
// later show it. Opened from a post's edit action with an
// EditCaptionNavigationParamters.

#include "app/navigation/BasePage.h"
#include "core/Events.h"
#include "core/json/Serialization.h"
#include "core/async/RunTracked.h"
#include "models/Entity.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>

namespace platform::media {
class IMediaPlayer;
}

namespace zupo {

class Command;
class ErrorControl;
class ZupoMediaSource;
class ZupoTextEditBox;

// The page's navigation parameter (spelled as it is stored).
class EditCaptionNavigationParamters : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QString, VideoUri)
    ZUPO_PROPERTY(QString, FallbackVideoUri)
public:
    Q_INVOKABLE explicit EditCaptionNavigationParamters(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class EditCaptionPage : public BasePage, public IEventHandler<MuteSettingChanged>
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(bool, ZupoNotEditableError)
    ZUPO_PROPERTY(double, PreviewWindowWidth)
    // The preview's scale (WindowScaleTransform).
    ZUPO_PROPERTY_INIT(double, WindowScaleX, 1)
    ZUPO_PROPERTY_INIT(double, WindowScaleY, 1)
    ZUPO_PROPERTY(double, AutoCompleteHeight)
    ZUPO_PROPERTY_INIT(bool, IsAutoPlay, true)
    ZUPO_PROPERTY(bool, IsMuted)
    // "WideState", "NarrowState" or "ShortNarrowState".
    ZUPO_PROPERTY(QString, LayoutState)
    Q_PROPERTY(QObject *ZupoTextEditBox READ EditorObject CONSTANT)
    Q_PROPERTY(QColor SecondaryBrush READ SecondaryBrush CONSTANT)
    Q_PROPERTY(QObject *ErrorControl READ ErrorControlObject CONSTANT)
    Q_PROPERTY(QObject *NavigateAwayCommand READ NavigateAwayCommandObject CONSTANT)
    Q_PROPERTY(QObject *RetrySaveCommand READ RetrySaveCommandObject CONSTANT)
    Q_PROPERTY(QObject *Player READ PlayerObject CONSTANT)

public:
    static constexpr const char *TypeName = "Zupo.Views.EditCaptionPage";

    explicit EditCaptionPage(QObject *parent = nullptr);
    ~EditCaptionPage() override;
    static void Register();

    zupo::ZupoTextEditBox *Editor() const { return _editor; }
    QObject *EditorObject() const;
    // The caption being edited, as the editor holds it.
    QString CaptionText() const;
    QColor SecondaryBrush() const;
    zupo::ErrorControl *Errors() const { return _errorControl; }
    QObject *ErrorControlObject() const;
    Command *NavigateAwayCommand();
    Command *RetrySaveCommand();
    QObject *NavigateAwayCommandObject();
    QObject *RetrySaveCommandObject();
    platform::media::IMediaPlayer *Player() const { return _player; }
    QObject *PlayerObject() const;
    ZupoMediaSource *MediaSource() const { return _mediaSource; }
    // The caption's entities as they would be sent (ranges in code points).
    QList<Entity *> CurrentEntities(QObject *parent) const;

    QCoro::Task<> Save();
    void NavigateAway();
    void HandleLayoutStateUpdate(const QString &state);
    // The suggestion list's height for the window and the heights of the parts above it.
    static double SuggestionsHeight(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                    double topBar);
    // The last started save and the arrival's work (tests await them).
    QCoro::Task<> LastAction();
    QCoro::Task<> Arrived();

    // ---- element events
    Q_INVOKABLE void SaveButton_OnTapped();
    Q_INVOKABLE void BackButton_OnTapped();
    Q_INVOKABLE void Viewport_OnTapped();
    // A key released in the caption box: Enter saves.
    Q_INVOKABLE bool CaptionKeyReleased(int key);
    Q_INVOKABLE void SetWindowSize(double width, double height);
    Q_INVOKABLE void SetPreviewContainerSize(double width, double height);
    Q_INVOKABLE void WindowSizeChanged(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                       double topBar);
    Q_INVOKABLE QString Text(const QString &key) const;

    void Handle(const MuteSettingChanged &message) override;

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    QCoro::Task<> LoadStateAsync(QString videoUri, QString fallbackUri);
    void ShowError(const QString &message, const QString &retryText, bool notEditable);

    zupo::ErrorControl *_errorControl;
    Command *_navigateAwayCommand = nullptr;
    Command *_retrySaveCommand = nullptr;
    platform::media::IMediaPlayer *_player = nullptr;
    ZupoMediaSource *_mediaSource = nullptr;
    zupo::ZupoTextEditBox *_editor;
    QSizeF _previewContainer;
    std::shared_ptr<TaskCompletionSource<>> _lastAction;
    std::shared_ptr<TaskCompletionSource<>> _arrived;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::EditCaptionNavigationParamters)
