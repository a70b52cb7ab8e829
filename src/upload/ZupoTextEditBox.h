#pragma once
// The logic behind the app's multi-line text inputs (captions, comments, the
// code and profile fields). It is not a control: the page declares a QML
// TextArea and hands it over (RichEditBox); the editor works on that box's
// QTextDocument. With its suggestion features on it offers users after "@"
// and tags after "#" from the search endpoints, keeps the picked mentions and
// tags as entities whose ranges follow the text, colours them, snaps the
// selection to whole entities and pastes plain text. With or without them it
// keeps an optional length limit and publishes the counter and validity.
//
// Positions inside the editor are the document's (UTF-16 units, a line break
// is one). Entity ranges leave and enter the editor (Entities, Refresh) in
// code points, the unit of the wire and of the rich text that shows them, so
// an emoji before a mention does not shift it.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

#include <QCoroTask>

#include "core/NotifyObject.h"
#include "core/async/Async.h"
#include "models/Entity.h"

class QQuickItem;
class QTextDocument;

namespace zupo {

class ZupoUserModel;
class ZupoTagModel;

class ZupoTextEditBox : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *RichEditBox READ RichEditBox WRITE SetRichEditBox NOTIFY RichEditBoxChanged)
    // A second reference the owner may keep; the editor never reads it.
    Q_PROPERTY(QQuickItem *TextInputBox READ TextInputBox WRITE SetTextInputBox NOTIFY TextInputBoxChanged)
    Q_PROPERTY(bool HasMaxTextLength READ HasMaxTextLength CONSTANT)
    Q_PROPERTY(int MaxTextLength READ MaxTextLength CONSTANT)
    Q_PROPERTY(bool EnableAutoCompleteFeatures READ EnableAutoCompleteFeatures CONSTANT)
    Q_PROPERTY(QColor SecondaryBrush READ SecondaryBrush WRITE SetSecondaryBrush NOTIFY SecondaryBrushChanged)
    Q_PROPERTY(QString Text READ Text NOTIFY CaptionTextChanged)
    Q_PROPERTY(int TotalChars READ TotalChars NOTIFY CaptionTextChanged)
    Q_PROPERTY(QString TotalCharsDisplay READ TotalCharsDisplay NOTIFY TotalCharsDisplayChanged)
    Q_PROPERTY(bool IsValidCaptionLength READ IsValidCaptionLength NOTIFY IsValidCaptionLengthChanged)
    Q_PROPERTY(QColor CharsRemainingBrush READ CharsRemainingBrush NOTIFY CharsRemainingBrushChanged)
    Q_PROPERTY(QList<QObject *> AutoCompleteList READ AutoCompleteListObjects NOTIFY AutoCompleteListChanged)
    Q_PROPERTY(bool IsAutoCompleteListOpen READ IsAutoCompleteListOpen WRITE SetIsAutoCompleteListOpen NOTIFY
                   IsAutoCompleteListOpenChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    // The suggestion the keyboard stands on (-1: none); reset when the list changes or closes.
    Q_PROPERTY(int HighlightedIndex READ HighlightedIndex WRITE SetHighlightedIndex NOTIFY HighlightedIndexChanged)
    Q_PROPERTY(bool TagBarVisibility READ TagBarVisibility NOTIFY TagBarVisibilityChanged)

public:
    // maxTextLength 0: no limit.
    explicit ZupoTextEditBox(QColor secondaryBrush, bool enableAutoCompleteFeatures, int maxTextLength,
                             QObject *parent = nullptr);
    ~ZupoTextEditBox() override;

    QQuickItem *RichEditBox() const { return _box; }
    // Subscribes to the box (a QML TextArea/TextEdit); set once by the owner's view.
    void SetRichEditBox(QQuickItem *box);
    QQuickItem *TextInputBox() const { return _textInputBox; }
    void SetTextInputBox(QQuickItem *box);
    bool HasMaxTextLength() const { return _maxTextLength != 0; }
    int MaxTextLength() const { return _maxTextLength; }
    bool EnableAutoCompleteFeatures() const { return _features; }
    QColor SecondaryBrush() const { return _secondaryBrush; }
    void SetSecondaryBrush(const QColor &brush);

    const QString &Text() const { return _captionText; }
    QString GetText() const { return _captionText; }
    int TotalChars() const { return int(_captionText.size()); }
    QString TotalCharsDisplay() const { return QString::number(_maxTextLength - TotalChars()); }
    bool IsValidCaptionLength() const;
    QColor CharsRemainingBrush() const;

    const QList<Entity *> &AutoCompleteList() const { return _autoCompleteList; }
    QList<QObject *> AutoCompleteListObjects() const;
    bool IsAutoCompleteListOpen() const { return _isAutoCompleteListOpen; }
    void SetIsAutoCompleteListOpen(bool open);
    // Another editor's suggestions on offer (a comment carried to the other pane).
    void SetAutoCompleteList(const QList<Entity *> &items);
    bool IsBusy() const { return _isBusy; }
    int HighlightedIndex() const { return _highlightedIndex; }
    void SetHighlightedIndex(int index);
    // Down (+1) and Up (-1) over the open list; the first Down stands on the first item.
    Q_INVOKABLE void MoveHighlight(int delta);
    // Enter on a highlighted suggestion picks it; false when none is highlighted.
    Q_INVOKABLE bool PickHighlighted();
    bool TagBarVisibility() const { return _tagBarVisible; }

    // The mentions and tags of the text, ranges in the editor's positions.
    const QList<Entity *> &TappedAutoCompleteList() const { return _tappedAutoCompleteList; }
    // Copies of another editor's entities (same texts, ranges, kinds).
    void SetTappedAutoCompleteList(const QList<Entity *> &entities);
    // Fresh entity records for the current text (owned by parent), ranges in code points.
    QList<Entity *> Entities(QObject *parent = nullptr) const;
    // The same for any text and picked items, ranges in code points.
    static QList<Entity *> WireEntities(const QString &text, const QList<Entity *> &items, QObject *parent);

    // Writes text into the box unformatted; the box's change brings Text up to date.
    Q_INVOKABLE void SetText(const QString &text);
    Q_INVOKABLE void Clear();
    // Loads a caption with its entities (ranges in code points of text).
    void Refresh(const QString &text, const QList<Entity *> &entities);
    // Inserts a picked suggestion in place of the trigger and the query.
    QCoro::Task<> AutoCompleteClick(Entity *tag, QChar symbol);
    // The suggestion list's item click and Enter on an item: the kind picks the trigger.
    Q_INVOKABLE void PickSuggestion(QObject *item);
    Q_INVOKABLE void AttemptCloseList();
    Q_INVOKABLE void RefreshTextColors(int length);
    // Ctrl+V in the box: plain text from the clipboard. Returns whether the
    // editor pasted (with the features off the box's own paste runs).
    Q_INVOKABLE bool TextInputPasted();
    // Cursor position and selection of the box.
    int SelectionStart() const;
    int SelectionEnd() const;
    void SetSelection(int start, int end);
    // The document's text as the handlers read it (trailing line breaks dropped).
    QString DocumentText() const;

    // Suggestion records as the list shows them (owned by parent).
    static Entity *MentionSuggestion(const ZupoUserModel &user, const QColor &brush, QObject *parent);
    static Entity *TagSuggestion(const ZupoTagModel &tag, const QColor &brush, QObject *parent);

signals:
    void RichEditBoxChanged();
    void TextInputBoxChanged();
    void SecondaryBrushChanged();
    void CaptionTextChanged();
    void TotalCharsDisplayChanged();
    void IsValidCaptionLengthChanged();
    void CharsRemainingBrushChanged();
    void AutoCompleteListChanged();
    void IsAutoCompleteListOpenChanged();
    void IsBusyChanged();
    void HighlightedIndexChanged();
    void TagBarVisibilityChanged();
    // A search finished and its reply was applied (tests and views wait on it).
    void SearchCompleted();

private slots:
    void OnBoxTextChanged();
    void RememberSelection();
    void TextBox_OnSelectionChanged();

private:
    void TextInputChanging();
    void HandleTextInputChanging();
    void TextChanged();
    void TextInputChanged(bool isDeletion);
    QCoro::Task<> UpdateTaggingAutoComplete(bool isMention, QString searchText);
    void CancelAllPendingActions();
    void CloseListForQuery();
    bool isPositionInEntity(int position) const;
    void DisplayCaptionValidity();
    void TextBox_OnGotFocus(bool hasFocus);
    void SetIsBusy(bool busy);
    void SetCaptionText(const QString &text);
    void ReplaceEntities(QList<Entity *> entities);
    void RebuildEntities(const QString &text);
    void ReplaceSuggestions(QList<Entity *> items);
    QTextDocument *Document() const;
    void WriteDocument(const QString &text);
    void SetCaret(int position);
    void FocusAfterLayout();

    QPointer<QQuickItem> _box;
    QPointer<QQuickItem> _textInputBox;
    int _maxTextLength = 0;
    bool _features = false;
    QColor _secondaryBrush;
    QString _captionText = QStringLiteral("");
    QList<Entity *> _tappedAutoCompleteList;
    QList<Entity *> _autoCompleteList;
    bool _isAutoCompleteListOpen = false;
    bool _isBusy = false;
    int _highlightedIndex = -1;
    bool _tagBarVisible = false;
    bool _focusedOnce = false;
    QList<std::shared_ptr<CancellationTokenSource>> _pendingActions;
    bool _ignoreTextChanged = false;
    bool _ignoreSelectionChanged = false;
    bool _ignoreListChange = false;
    // The box's selection as last seen, for when the box has gone (its pane was unloaded).
    int _lastSelectionStart = 0;
    int _lastSelectionEnd = 0;
};

} // namespace zupo
