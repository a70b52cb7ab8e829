#pragma once
// The caption step: the trimmed, cropped video plays in a square preview and
// the user writes the caption. The caption editor with mention and tag
// suggestions is not here yet: a plain text box stands in for it, keeping its
// 140-character limit (CaptionText, CharsRemaining).

#include "upload/UploadFlowPage.h"

namespace zupo {

class UploadDetailsPage : public UploadFlowPage
{
    Q_OBJECT
    Q_PROPERTY(QString CaptionText READ CaptionText WRITE SetCaptionText NOTIFY CaptionTextChanged)
    Q_PROPERTY(int CharsRemaining READ CharsRemaining NOTIFY CaptionTextChanged)
    Q_PROPERTY(int MaxCharacters READ MaxCharacters CONSTANT)
public:
    static constexpr int MaxCaptionCharacters = 140;
    explicit UploadDetailsPage(QObject *parent = nullptr);

    QString CaptionText() const { return _captionText; }
    // Cut at 140 characters (code points), as the editor does while typing.
    void SetCaptionText(const QString &text);
    int CharsRemaining() const;
    int MaxCharacters() const { return MaxCaptionCharacters; }
    // The caption cut at 140 characters (code points), and what is left of them.
    static QString CutCaption(const QString &text);
    // Stores the cut text in caption; true when the view must show it (it
    // changed, or the box holds more than was kept).
    static bool StoreCaption(QString &caption, const QString &text);
    static int CharsRemaining(const QString &caption);

    QCoro::Task<void> Loaded();
    Q_INVOKABLE void Next();
    // A key released in the caption box: Enter goes on to the share page.
    Q_INVOKABLE bool CaptionKeyReleased(int key);
    Q_INVOKABLE void SetWindowSize(double width, double height);

signals:
    void CaptionTextChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;
    bool IsNeighbour(const QString &target) const override;
    bool GoBackToStartPage() const override { return true; }
    void WriteIntoState() override;

private:
    QCoro::Task<void> LoadStateAsync();
    QString _captionText;
    std::shared_ptr<TaskCompletionSource<>> _loaded;
};

// The post's preview: the file and the trimmed part the player plays.
void PlayTrimmedPreview(platform::media::IMediaPlayer *player, const EditingZupoModel &model, bool autoPlay);

} // namespace zupo
