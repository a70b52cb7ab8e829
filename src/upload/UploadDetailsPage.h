#pragma once
// The caption step: the trimmed, cropped video plays in a square preview and
// the user writes the caption in the caption editor (mention and tag
// suggestions, at most 140 characters).

#include "upload/UploadFlowPage.h"

#include <QColor>

namespace zupo {

class ZupoTextEditBox;

class UploadDetailsPage : public UploadFlowPage
{
    Q_OBJECT
    Q_PROPERTY(QObject *ZupoTextEditBox READ EditorObject CONSTANT)
    ZUPO_PROPERTY(double, AutoCompleteHeight)
public:
    static constexpr int MaxCaptionCharacters = 140;
    explicit UploadDetailsPage(QObject *parent = nullptr);

    zupo::ZupoTextEditBox *Editor() const { return _editor; }
    QObject *EditorObject() const;
    // The caption as the editor holds it.
    QString CaptionText() const;
    // The accent of the signed-in user's profile (the stored "User"); invalid without one.
    static QColor StoredUserBrush();
    // A caption page's suggestion list fills the window below the caption, never under 150.
    static double SuggestionsHeight(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                    double topBar);
    Q_INVOKABLE void WindowSizeChanged(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                       double topBar);

    QCoro::Task<void> Loaded();
    Q_INVOKABLE void Next();
    // A key released in the caption box: Enter goes on to the share page.
    Q_INVOKABLE bool CaptionKeyReleased(int key);
    Q_INVOKABLE void SetWindowSize(double width, double height);
    // Applies a layout state: the preview's side; outside "ShortNarrowState" the
    // content back at its top and the suggestions given the window's height
    // until the next measure (WindowSizeChanged) fits them under the caption.
    void HandleLayoutStateUpdate(const QString &state);

signals:
    // The view scrolls its content to the top.
    void scrollToTopRequested();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;
    bool IsNeighbour(const QString &target) const override;
    bool GoBackToStartPage() const override { return true; }
    void WriteIntoState() override;

private:
    QCoro::Task<void> LoadStateAsync();
    zupo::ZupoTextEditBox *_editor;
    double _windowHeight = 0;
    std::shared_ptr<TaskCompletionSource<>> _loaded;
};


} // namespace zupo
