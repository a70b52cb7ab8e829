/*
 * Keeps a caption box's text, its coloured mentions and tags and the suggestion list in step with
 * one another. A change in the box reaches OnBoxTextChanged, which trims and recolours the
 * document, then updates _captionText and starts or gives up a suggestion search.
 * _tappedAutoCompleteList holds the entities with UTF-16 ranges into the text; Refresh converts
 * from code points and WireEntities to them. Writes to the document raise the box's signals again,
 * so those that must not be taken for typing run under _ignoreTextChanged or
 * _ignoreSelectionChanged.
 */
#include "upload/ZupoTextEditBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "app/controls/ExtensionsForUi.h"
#include "core/ThemeResources.h"
#include "core/json/Serialization.h"
#include "models/EntityHelper.h"
#include "models/ZupoTagMetaModel.h"
#include "models/ZupoUserModel.h"
#include "models/ZupoUsersMetaModel.h"
#include "upload/UploadServices.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {

// Reads the "Dark" dictionary whatever theme is in use; an unknown key gives an invalid colour.
QColor ThemeColor(const char *key)
{
    return ThemeResources::Application().ThemeDictionaries.value(QStringLiteral("Dark")).value(QLatin1String(key)).value<QColor>();
}

// Plain runs are opaque white.
QColor PlainColor() { return QColor(255, 255, 255, 255); }

// Keeps a guard set for a scope and puts back what it was.
class GuardScope
{
public:
    // Restoring the earlier value instead of false lets guards nest: RefreshTextColors, called
    // from HandleTextInputChanging, ends without lifting the outer guard.
    explicit GuardScope(bool &flag) : _flag(flag), _was(flag) { _flag = true; }
    ~GuardScope() { _flag = _was; }

private:
    bool &_flag;
    bool _was;
};

// The first `length` units of text, without splitting a surrogate pair.
QString CutTo(const QString &text, int length)
{
    // A negative length means no cut at all.
    if (length < 0 || text.size() <= length) return text;
    int cut = length;
    // With length 3, "ab" followed by an emoji of two units would be cut through the emoji; the
    // cut moves back to 2 and the whole emoji goes.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

// A low surrogate right after a high one is not counted. For "a", an emoji and "b", index 3 gives
// 2: the letter and the emoji.
qsizetype CodePointsBefore(const QString &text, qsizetype utf16)
{
    utf16 = std::clamp<qsizetype>(utf16, 0, text.size());
    qsizetype n = 0;
    for (qsizetype i = 0; i < utf16; ++i)
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) ++n;
    return n;
}

bool IsQueryChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

ZupoTextEditBox::ZupoTextEditBox(QColor secondaryBrush, bool enableAutoCompleteFeatures, int maxTextLength,
                                 QObject *parent)
    : NotifyObject(parent), _maxTextLength(std::max(0, maxTextLength)), _features(enableAutoCompleteFeatures),
      _secondaryBrush(secondaryBrush.isValid() ? secondaryBrush : ThemeColor("ZupoGreenBrush"))
{
}

// A search that resumes later finds its token cancelled and its QPointer null, and ends without
// touching this object.
ZupoTextEditBox::~ZupoTextEditBox() { CancelAllPendingActions(); }

void ZupoTextEditBox::SetRichEditBox(QQuickItem *box)
{
    if (_box == box) return;
    // A box that is no longer used would otherwise go on changing the caption through its signals.
    if (_box) disconnect(_box, nullptr, this, nullptr);
    _box = box;
    if (box) {
        // The string form of connect is needed because the box is known only as a QQuickItem; the
        // text signals belong to its concrete type and are looked up at run time.
        connect(box, SIGNAL(textChanged()), this, SLOT(OnBoxTextChanged()));
        connect(box, SIGNAL(cursorPositionChanged()), this, SLOT(TextBox_OnSelectionChanged()));
        connect(box, SIGNAL(selectionStartChanged()), this, SLOT(TextBox_OnSelectionChanged()));
        connect(box, SIGNAL(selectionEndChanged()), this, SLOT(TextBox_OnSelectionChanged()));
        // Slots run in the order they were connected, so the selection is remembered after
        // TextBox_OnSelectionChanged has had its chance to move it.
        connect(box, SIGNAL(cursorPositionChanged()), this, SLOT(RememberSelection()));
        connect(box, SIGNAL(selectionStartChanged()), this, SLOT(RememberSelection()));
        connect(box, SIGNAL(selectionEndChanged()), this, SLOT(RememberSelection()));
        connect(box, &QQuickItem::activeFocusChanged, this, &ZupoTextEditBox::TextBox_OnGotFocus);
        if (!_captionText.isEmpty() && DocumentText() != _captionText) {
            // A text set before the view existed (a page restored its caption).
            GuardScope guard(_ignoreTextChanged);
            WriteDocument(_captionText);
            SetCaret(int(_captionText.size()));
            RefreshTextColors(int(_captionText.size()));
        }
    }
    emit RichEditBoxChanged();
}

void ZupoTextEditBox::SetTextInputBox(QQuickItem *box)
{
    if (_textInputBox == box) return;
    _textInputBox = box;
    emit TextInputBoxChanged();
}

void ZupoTextEditBox::SetSecondaryBrush(const QColor &brush)
{
    if (_secondaryBrush == brush) return;
    _secondaryBrush = brush;
    emit SecondaryBrushChanged();
}

bool ZupoTextEditBox::IsValidCaptionLength() const
{
    if (_captionText.isEmpty()) return false;
    return !HasMaxTextLength() || TotalChars() <= _maxTextLength;
}

QColor ZupoTextEditBox::CharsRemainingBrush() const
{
    // The warning colour starts 20 characters before the limit: with a limit of 140, at 120.
    return TotalChars() >= _maxTextLength - 20 ? ThemeColor("ZupoWarningBrush") : ThemeColor("ZupoLightGrayHardBrush");
}

QList<QObject *> ZupoTextEditBox::AutoCompleteListObjects() const
{
    QList<QObject *> out;
    out.reserve(_autoCompleteList.size());
    for (Entity *e : _autoCompleteList) out << e;
    return out;
}

void ZupoTextEditBox::SetHighlightedIndex(int index)
{
    if (_highlightedIndex == index) return;
    _highlightedIndex = index;
    emit HighlightedIndexChanged();
}

void ZupoTextEditBox::MoveHighlight(int delta)
{
    // An empty list must return here, because the clamp below would otherwise get an upper bound
    // of -1 under its lower bound of 0.
    if (!_isAutoCompleteListOpen || _autoCompleteList.isEmpty()) return;
    // From -1, where nothing is highlighted, a step either way lands on the first item; at the
    // ends the highlight stays put.
    SetHighlightedIndex(std::clamp(_highlightedIndex + delta, 0, int(_autoCompleteList.size()) - 1));
}

// The result tells the caller whether a pick was started, so that it can handle the key itself
// when nothing was highlighted.
bool ZupoTextEditBox::PickHighlighted()
{
    if (!_isAutoCompleteListOpen || _highlightedIndex < 0 || _highlightedIndex >= _autoCompleteList.size()) return false;
    PickSuggestion(_autoCompleteList.at(_highlightedIndex));
    return true;
}

void ZupoTextEditBox::SetIsAutoCompleteListOpen(bool open)
{
    // A list that stays open keeps the suggestion the user moved to.
    if (_isAutoCompleteListOpen == open) return;
    SetHighlightedIndex(-1);
    _isAutoCompleteListOpen = open;
    emit IsAutoCompleteListOpenChanged();
    emit PropertyChanged(QStringLiteral("IsAutoCompleteListOpen"));
}

void ZupoTextEditBox::SetIsBusy(bool busy)
{
    if (_isBusy == busy) return;
    _isBusy = busy;
    emit IsBusyChanged();
}

void ZupoTextEditBox::SetCaptionText(const QString &text)
{
    // A null string equals an empty one, so the isNull test lets a first empty text through. From
    // then on the caption is empty but not null, and listeners have been told once.
    if (_captionText == text && !_captionText.isNull()) return;
    _captionText = text.isNull() ? QStringLiteral("") : text;
    emit CaptionTextChanged();
    emit PropertyChanged(QStringLiteral("Text"));
}

// ---- entities and suggestions

void ZupoTextEditBox::ReplaceEntities(QList<Entity *> entities)
{
    // The new list is in place before the old entities go, and an entity found in both survives.
    // deleteLater keeps the others valid until control returns to the event loop, for callers
    // still holding them.
    const QList<Entity *> old = std::exchange(_tappedAutoCompleteList, std::move(entities));
    for (Entity *e : _tappedAutoCompleteList) e->setParent(this);
    for (Entity *e : old)
        if (!_tappedAutoCompleteList.contains(e)) e->deleteLater();
}

void ZupoTextEditBox::RebuildEntities(const QString &text)
{
    ReplaceEntities(EntityHelper::BuildFromList(text, _tappedAutoCompleteList, this));
}

void ZupoTextEditBox::ReplaceSuggestions(QList<Entity *> items)
{
    // Taken before the exchange, because the index refers to the old list.
    const Entity *highlighted = _highlightedIndex >= 0 && _highlightedIndex < _autoCompleteList.size()
                                    ? _autoCompleteList.at(_highlightedIndex)
                                    : nullptr;
    const QList<Entity *> old = std::exchange(_autoCompleteList, std::move(items));
    for (Entity *e : _autoCompleteList) e->setParent(this);
    // A late answer for a longer query must not take away the suggestion the
    // user moved to (Enter would then go on instead of picking it): it stays
    // highlighted while the new list offers it.
    int kept = -1;
    // Items are compared by type and text, since each search creates new objects: a suggestion
    // that was highlighted at 0 and now stands at 2 moves the highlight to 2.
    for (qsizetype i = 0; highlighted && i < _autoCompleteList.size(); ++i) {
        const Entity *e = _autoCompleteList.at(i);
        if (e->EntityType() == highlighted->EntityType() && e->Text() == highlighted->Text()) {
            kept = int(i);
            break;
        }
    }
    SetHighlightedIndex(kept);
    emit AutoCompleteListChanged();
    emit PropertyChanged(QStringLiteral("AutoCompleteList"));
    // The list's delegates may still hold the old items until the view updates.
    for (Entity *e : old)
        if (!_autoCompleteList.contains(e) && !_tappedAutoCompleteList.contains(e)) e->deleteLater();
}

namespace {
// Creates the subclass that fits the entity type and gives the copy its own user, parented to it,
// so the copy does not depend on the lifetime of its source.
Entity *CopyEntity(const Entity *source, QObject *parent)
{
    Entity *copy = nullptr;
    if (source->EntityType() == EntityTypes::mention) copy = new UserMentionModel(parent);
    else if (source->EntityType() == EntityTypes::tag) copy = new HashtagModel(parent);
    else copy = new Entity(parent);
    copy->SetType(source->Type());
    copy->SetId(source->Id());
    copy->SetTitle(source->Title());
    copy->SetText(source->Text());
    copy->SetLink(source->Link());
    copy->SetIndices(source->Indices());
    copy->SetSubtext(source->Subtext());
    copy->SetKwazoDisplayScreenname(source->KwazoDisplayScreenname());
    copy->SetIsKwazoDisplayed(source->IsKwazoDisplayed());
    copy->SetSecondaryBrush(source->SecondaryBrush());
    if (source->User()) {
        auto user = Serialization::DeepCopy(source->User());
        user->setParent(copy);
        copy->SetUser(user.release());
    }
    return copy;
}
} // namespace

// Works on copies, so the caller keeps its items; null entries are skipped.
void ZupoTextEditBox::SetAutoCompleteList(const QList<Entity *> &items)
{
    QList<Entity *> copies;
    for (const Entity *e : items)
        if (e) copies << CopyEntity(e, this);
    ReplaceSuggestions(copies);
}

void ZupoTextEditBox::SetTappedAutoCompleteList(const QList<Entity *> &entities)
{
    QList<Entity *> copies;
    for (const Entity *e : entities)
        if (e) copies << CopyEntity(e, this);
    ReplaceEntities(copies);
}

QList<Entity *> ZupoTextEditBox::WireEntities(const QString &text, const QList<Entity *> &items, QObject *parent)
{
    QList<Entity *> built = EntityHelper::BuildFromList(text, items, parent);
    for (Entity *e : built) {
        // Indices count UTF-16 units, while the range set here counts code points. After a leading
        // emoji of two units, a mention at 2 to 6 gets the range 1 to 5.
        const QList<int> i = e->Indices();
        e->SetRange({int(CodePointsBefore(text, i.value(0))), int(CodePointsBefore(text, i.value(1)))});
        e->SetType(WebDataProvider::EntityTypeName(int(e->EntityType())));
    }
    return built;
}

QList<Entity *> ZupoTextEditBox::Entities(QObject *parent) const
{
    return WireEntities(_captionText, _tappedAutoCompleteList, parent);
}

Entity *ZupoTextEditBox::MentionSuggestion(const ZupoUserModel &user, const QColor &brush, QObject *parent)
{
    auto *e = new UserMentionModel(parent);
    e->SetType(QStringLiteral("mention"));
    e->SetId(user.UserId());
    e->SetText(user.Username());
    e->SetSubtext(user.FormattedLoopCount());
    e->SetIsKwazoDisplayed(user.IsKwazoDisplayed());
    e->SetKwazoDisplayScreenname(user.KwazoDisplayScreenname());
    e->SetSecondaryBrush(brush);
    // The reply that owns the user ends with the search, so the suggestion keeps a deep copy as
    // its child.
    auto copy = Serialization::DeepCopy(&user);
    copy->setParent(e);
    e->SetUser(copy.release());
    return e;
}

Entity *ZupoTextEditBox::TagSuggestion(const ZupoTagModel &tag, const QColor &brush, QObject *parent)
{
    auto *e = new HashtagModel(parent);
    e->SetType(QStringLiteral("tag"));
    e->SetId(tag.TagId());
    // The title has no symbol and the text has one: the tag "cat" gives "cat" and "#cat".
    e->SetTitle(tag.Tag());
    e->SetText(QStringLiteral("#") + tag.Tag());
    e->SetSubtext(tag.FormattedPostCount());
    e->SetSecondaryBrush(brush);
    return e;
}

// ---- the document

QTextDocument *ZupoTextEditBox::Document() const
{
    // Null without a box or when the box offers no text document; WriteDocument then does nothing
    // and DocumentText falls back to the box's plain text property.
    if (!_box) return nullptr;
    auto *doc = _box->property("textDocument").value<QQuickTextDocument *>();
    return doc ? doc->textDocument() : nullptr;
}

QString ZupoTextEditBox::DocumentText() const
{
    QTextDocument *doc = Document();
    if (!doc) return _box ? _box->property("text").toString() : QString();
    // Trailing line breaks do not belong to the caption. A position read from the box can
    // therefore lie past the end of this text, so code that cuts by position clamps it first.
    QString text = doc->toPlainText();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

void ZupoTextEditBox::WriteDocument(const QString &text)
{
    QTextDocument *doc = Document();
    if (!doc) return;
    // One edit, no formats: the text replaces the whole document.
    QTextCursor cursor(doc);
    // The edit block joins removal and insertion into one undo step, and the document does not
    // report the empty state in between.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setCharFormat(QTextCharFormat());
    if (!text.isEmpty()) cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
}

// Without a box, the selection last remembered from one is used.
int ZupoTextEditBox::SelectionStart() const { return _box ? _box->property("selectionStart").toInt() : _lastSelectionStart; }
int ZupoTextEditBox::SelectionEnd() const { return _box ? _box->property("selectionEnd").toInt() : _lastSelectionEnd; }

void ZupoTextEditBox::RememberSelection()
{
    if (!_box) return;
    _lastSelectionStart = _box->property("selectionStart").toInt();
    _lastSelectionEnd = _box->property("selectionEnd").toInt();
}

void ZupoTextEditBox::SetCaret(int position)
{
    if (!_box) return;
    QTextDocument *doc = Document();
    // The count includes the final paragraph separator, so the last caret position is one less:
    // "abc" counts 4 and the caret stops at 3.
    const int last = doc ? doc->characterCount() - 1 : position;
    _box->setProperty("cursorPosition", std::clamp(position, 0, std::max(0, last)));
}

void ZupoTextEditBox::SetSelection(int start, int end)
{
    if (!_box) return;
    // A selection made leftwards keeps its moving end on the left.
    const bool backwards = start != end && _box->property("cursorPosition").toInt() == SelectionStart()
                           && SelectionStart() != SelectionEnd();
    // select() leaves the cursor at its second argument, so swapping the two keeps the cursor on
    // the left.
    if (backwards) QMetaObject::invokeMethod(_box, "select", Q_ARG(int, end), Q_ARG(int, start));
    else QMetaObject::invokeMethod(_box, "select", Q_ARG(int, start), Q_ARG(int, end));
}

void ZupoTextEditBox::CloseListForQuery()
{
    // The query at the caret was given up: a search still running for an
    // earlier one must not open the list again when it answers.
    if (!_pendingActions.isEmpty()) {
        CancelAllPendingActions();
        // A cancelled search returns without resetting the busy state, so it is reset here.
        SetIsBusy(false);
    }
    SetIsAutoCompleteListOpen(false);
}

// ---- public operations

void ZupoTextEditBox::SetText(const QString &text)
{
    // The write is not guarded: a connected box reports the change and TextChanged takes the
    // caption from the document. Without a box no signal comes, so the caption is set directly
    // below.
    WriteDocument(text.isNull() ? QString() : text);
    if (!_box) SetCaptionText(text);
    emit TotalCharsDisplayChanged();
}

void ZupoTextEditBox::Clear()
{
    if (!_ignoreListChange) SetIsAutoCompleteListOpen(false);
    _ignoreListChange = false;
    ReplaceSuggestions({});
    {
        // Guarded so that emptying the document is not handled as a deletion by the user; entities
        // and caption are reset by hand below.
        GuardScope guard(_ignoreTextChanged);
        WriteDocument(QString());
    }
    ReplaceEntities({});
    SetCaptionText(QStringLiteral(""));
    DisplayCaptionValidity();
}

void ZupoTextEditBox::Refresh(const QString &text, const QList<Entity *> &entities)
{
    Clear();
    if (text.isEmpty()) return;
    {
        GuardScope guard(_ignoreTextChanged);
        SetCaptionText(text);
        WriteDocument(text);
        SetCaret(int(text.size()));
    }
    QList<Entity *> copies;
    for (const Entity *e : entities) {
        if (!e) continue;
        Entity *copy = CopyEntity(e, this);
        // Indices are used only when both ends are present; otherwise the entity's Range gives the
        // ends.
        const QList<int> range = e->Indices().size() >= 2 ? e->Indices() : e->Range();
        // The given ranges count code points and the document counts UTF-16 units: with one emoji
        // of two units before it, 2 to 6 becomes 3 to 7.
        copy->SetIndices({int(EntityHelper::Utf16IndexOfCodePoint(text, range.value(0))),
                          int(EntityHelper::Utf16IndexOfCodePoint(text, range.value(1)))});
        copies << copy;
    }
    ReplaceEntities(_tappedAutoCompleteList + copies);
    RefreshTextColors(int(text.size()));
    DisplayCaptionValidity();
}

void ZupoTextEditBox::AttemptCloseList()
{
    // A pick that did not fit into the limit sets _ignoreListChange. It holds the list open for
    // one close request, here or in Clear, and is then used up.
    if (!_ignoreListChange) SetIsAutoCompleteListOpen(false);
    _ignoreListChange = false;
}

void ZupoTextEditBox::PickSuggestion(QObject *item)
{
    auto *entity = qobject_cast<Entity *>(item);
    // Only an item of the current list is accepted, because AutoCompleteClick moves it from that
    // list into the entity list.
    if (!entity || !_autoCompleteList.contains(entity)) return;
    const QChar symbol = entity->EntityType() == EntityTypes::mention ? QLatin1Char('@') : QLatin1Char('#');
    RunDetached(AutoCompleteClick(entity, symbol), "caption suggestion pick");
}

void ZupoTextEditBox::RefreshTextColors(int length)
{
    if (!_features) return;
    QTextDocument *doc = Document();
    if (!doc) return;
    // Colouring changes the document too, and without the guard it would come back as a text
    // change.
    GuardScope guard(_ignoreTextChanged);
    const int last = doc->characterCount() - 1;
    auto paint = [doc, last](int from, int to, const QColor &color) {
        from = std::clamp(from, 0, last);
        to = std::clamp(to, 0, last);
        if (to <= from) return;
        QTextCursor c(doc);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(color);
        c.mergeCharFormat(f);
    };
    const QColor accent = ThemeColor("ZupoGreenColor");
    QList<Entity *> ordered = _tappedAutoCompleteList;
    // The gaps between entities are painted from left to right, which needs the entities in order
    // of their start.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Entity *a, const Entity *b) { return a->Indices().value(0) < b->Indices().value(0); });
    // Marks the end of what is already painted. With one entity at 3 to 7 in a text of 10, the
    // accent goes on 3 to 7 and the plain colour on 0 to 3, then on 7 to 10. Taking the larger end
    // below keeps overlapping entities from moving it back.
    int position = 0;
    for (const Entity *e : ordered) {
        const int start = e->Indices().value(0), end = e->Indices().value(1);
        paint(start, end, accent);
        if (position < start) paint(position, start, PlainColor());
        position = std::max(position, end);
    }
    paint(position, length, PlainColor());
}

// ---- the box's events

void ZupoTextEditBox::OnBoxTextChanged()
{
    // The order matters: the first call trims the document and rebuilds the entities, so the
    // second stores a caption that already keeps the limit.
    TextInputChanging();
    TextChanged();
}

void ZupoTextEditBox::TextInputChanging()
{
    // A change of colours alone leaves the text equal to the caption and needs no work.
    if (DocumentText() != _captionText) HandleTextInputChanging();
}

void ZupoTextEditBox::HandleTextInputChanging()
{
    if (_ignoreTextChanged) return;
    GuardScope guard(_ignoreTextChanged);
    QString text = DocumentText();
    if (HasMaxTextLength() && text.size() > _maxTextLength) {
        text = CutTo(text, _maxTextLength);
        // Only the part past the limit goes; the rest of the document stays as it is.
        if (QTextDocument *doc = Document()) {
            QTextCursor c(doc);
            c.setPosition(int(text.size()));
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        SetCaret(int(text.size()));
    }
    if (!_features) return;
    QList<const IEntity *> items;
    QList<Entity *> detected;
    // Tags are detected anew from the text on each change. Other entities cannot be found that way
    // with their ids, so the known ones are handed on for BuildFromList to place.
    for (const QString &word : EntityHelper::GetAllTags(text)) {
        auto *tag = new HashtagModel(this);
        tag->SetText(word);
        tag->SetTitle(word.mid(1));
        tag->SetType(QStringLiteral("tag"));
        // A tag found again in the text keeps the id it had when it was picked.
        for (const Entity *known : std::as_const(_tappedAutoCompleteList))
            if (known->EntityType() == EntityTypes::tag && known->TextDisplay() == word && !known->Id().isEmpty()) {
                tag->SetId(known->Id());
                break;
            }
        detected << tag;
        items << tag;
    }
    for (const Entity *e : std::as_const(_tappedAutoCompleteList))
        if (e->EntityType() != EntityTypes::tag) items << e;
    QList<Entity *> built = EntityHelper::BuildFromList(text, items, this);
    // The temporary tags may go only now, because items pointed to them while the new entities
    // were built.
    qDeleteAll(detected);
    ReplaceEntities(built);
    RefreshTextColors(int(text.size()));
}

void ZupoTextEditBox::TextChanged()
{
    if (_ignoreTextChanged) return;
    const QString text = DocumentText();
    if (text == _captionText) return;
    // Must be worked out before SetCaptionText replaces the old caption. Length alone decides, so
    // pasting a shorter text over a selection counts as a deletion too.
    const bool isDeletion = !text.isNull() && !_captionText.isNull() && text.size() < _captionText.size();
    SetCaptionText(text);
    TextInputChanged(isDeletion);
    emit TotalCharsDisplayChanged();
    DisplayCaptionValidity();
}

void ZupoTextEditBox::DisplayCaptionValidity()
{
    emit TotalCharsDisplayChanged();
    emit PropertyChanged(QStringLiteral("TotalCharsDisplay"));
    emit IsValidCaptionLengthChanged();
    emit PropertyChanged(QStringLiteral("IsValidCaptionLength"));
    emit CharsRemainingBrushChanged();
    emit PropertyChanged(QStringLiteral("CharsRemainingBrush"));
}

bool ZupoTextEditBox::isPositionInEntity(int position) const
{
    return std::any_of(_tappedAutoCompleteList.begin(), _tappedAutoCompleteList.end(), [position](const Entity *e) {
        // Both ends are exclusive: for an entity at 3 to 7 only 4 to 6 are inside, so a caret
        // right behind a tag can still search.
        return e->Indices().value(0) < position && position < e->Indices().value(1);
    });
}

void ZupoTextEditBox::TextInputChanged(bool isDeletion)
{
    if (!_features) return;
    if (isDeletion) RebuildEntities(_captionText);
    const int caretRaw = SelectionStart();
    // Inside an existing entity no search is started or given up.
    if (isPositionInEntity(caretRaw)) return;
    QString text = _captionText;
    // One character replaces one, so the caret position still fits the text.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int caret = std::clamp(caretRaw, 0, int(text.size()));
    const QString before = text.left(caret);
    const qsizetype at = before.lastIndexOf(QLatin1Char('@'));
    const qsizetype hash = before.lastIndexOf(QLatin1Char('#'));
    const qsizetype trigger = std::max(at, hash);
    // The nearest symbol before the caret must begin the text or follow white space. "hi @bo" has
    // its trigger at 3 and the query "bo", while "a@b" gives up.
    if (trigger < 0 || (trigger > 0 && !before.at(trigger - 1).isSpace())) {
        CloseListForQuery();
        return;
    }
    QString query = before.mid(trigger);
    qsizetype lead = 0;
    while (lead < query.size() && (query.at(lead) == QLatin1Char('@') || query.at(lead) == QLatin1Char('#'))) ++lead;
    query = query.mid(lead);
    // One trailing space is dropped before the check, so "#cat " still searches for "cat". "#cat
    // d" is refused when no @ stands before the caret, as an inner space is then not accepted.
    if (query.size() > 1 && query.back().isSpace()) query.chop(1);
    const bool spacesAllowed = before.contains(QLatin1Char('@'));
    const bool accepted = std::all_of(query.begin(), query.end(),
                                      [spacesAllowed](QChar c) { return IsQueryChar(c) || (spacesAllowed && c.isSpace()); });
    if (!accepted) {
        CloseListForQuery();
        return;
    }
    RunDetached(UpdateTaggingAutoComplete(trigger == at, query), "caption suggestions");
}

void ZupoTextEditBox::CancelAllPendingActions()
{
    // Cancelling only marks the token; the coroutine itself ends when its request answers and it
    // checks the mark.
    for (const auto &source : std::as_const(_pendingActions)) source->Cancel();
    _pendingActions.clear();
}

QCoro::Task<> ZupoTextEditBox::UpdateTaggingAutoComplete(bool isMention, QString searchText)
{
    // Right after the symbol is typed there is nothing to search for yet.
    if (searchText.trimmed().isEmpty()) {
        CloseListForQuery();
        co_return;
    }
    WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr;
    // Earlier searches are cancelled before a new one starts, so a late answer is thrown away and
    // cannot replace newer suggestions.
    CancelAllPendingActions();
    if (!api) co_return;
    auto source = std::make_shared<CancellationTokenSource>();
    _pendingActions.append(source);
    SetIsBusy(true);
    QPointer<ZupoTextEditBox> self(this);
    QList<Entity *> items;
    if (isMention) {
        auto task = api->UserSearch(searchText, source->Token(), std::nullopt, std::nullopt, QStringLiteral("mention"));
        auto result = co_await std::move(task);
        if (!self || source->IsCancellationRequested() || result.HasError()) co_return;
        const ZupoUsersMetaModel *data = result.Model ? result.Model->Data : nullptr;
        if (data)
            for (const ZupoUserModel *user : data->Records())
                if (user) items << MentionSuggestion(*user, _secondaryBrush, this);
    } else {
        auto task = api->TagSearch(searchText, source->Token());
        auto result = co_await std::move(task);
        if (!self || source->IsCancellationRequested() || result.HasError()) co_return;
        const ZupoTagMetaModel *data = result.Model ? result.Model->Data : nullptr;
        if (data)
            for (const ZupoTagModel *tag : data->Records())
                if (tag) items << TagSuggestion(*tag, _secondaryBrush, this);
    }
    // Once the source is out of the list, CloseListForQuery no longer takes this search for one
    // still running.
    _pendingActions.removeAll(source);
    if (items.isEmpty()) {
        SetIsBusy(false);
        emit SearchCompleted();
        co_return;
    }
    ReplaceSuggestions(items);
    SetIsAutoCompleteListOpen(!_autoCompleteList.isEmpty());
    if (!source->IsCancellationRequested()) SetIsBusy(false);
    emit SearchCompleted();
}

QCoro::Task<> ZupoTextEditBox::AutoCompleteClick(Entity *tag, QChar symbol)
{
    if (!tag) co_return;
    const QString text = DocumentText();
    const int selectionStart = std::clamp(SelectionStart(), 0, int(text.size()));
    // The text from the last symbol up to the caret is replaced. With "hi #ca" and the caret at
    // its end, p is 3, the head is "hi " and the tail is empty, so picking "#cat" gives "hi #cat"
    // and a space.
    const qsizetype p = text.left(selectionStart).lastIndexOf(symbol);
    // The caret moved away from the query: nothing to replace.
    if (p < 0) co_return;
    const QString head = text.left(p);
    const QString tail = text.mid(selectionStart);
    const QString display = tag->TextDisplay();
    if (HasMaxTextLength() && head.size() + display.size() > _maxTextLength) {
        // The text stays unchanged, and the flag lets the list survive the next AttemptCloseList.
        _ignoreListChange = true;
        co_return;
    }
    // The space is added only if it fits behind the head and the entity. With a limit of 10 and a
    // head of 3, an entity of 6 gets one and an entity of 7 does not.
    QString newText = HasMaxTextLength() && head.size() + display.size() + 1 > _maxTextLength
                          ? head + display + tail
                          : head + display + QLatin1Char(' ') + tail;
    // The write below is guarded, so the limit is kept here.
    if (HasMaxTextLength()) newText = CutTo(newText, _maxTextLength);
    _ignoreListChange = false;
    QPointer<Entity> item(tag);
    {
        // The item leaves the list before ReplaceSuggestions runs; if it were still there, it
        // would be scheduled for deletion with the other old items.
        QList<Entity *> rest = _autoCompleteList;
        rest.removeAll(tag);
        _autoCompleteList.removeAll(tag); // keeps the item alive for the entity list
        ReplaceSuggestions(rest);
    }
    while (newText.endsWith(QLatin1Char('\r'))) newText.chop(1);
    // While this is set the box's change signal is ignored, so entity, caption and colours are
    // brought up to date by hand before it is cleared.
    _ignoreTextChanged = true;
    WriteDocument(newText);
    tag->SetIndices({int(p), int(p + display.size())});
    tag->setParent(this);
    _tappedAutoCompleteList.append(tag);
    // Stays set after this method returns. FocusAfterLayout clears it once the focus is back, so
    // selection events in between do not move the caret.
    _ignoreSelectionChanged = true;
    SetCaret(int(head.size() + display.size() + 1));
    SetCaptionText(newText);
    RefreshTextColors(int(newText.size()));
    _ignoreTextChanged = false;
    // A search still running for a longer query would open the list again.
    CloseListForQuery();
    DisplayCaptionValidity();
    FocusAfterLayout();
    co_return;
}

void ZupoTextEditBox::FocusAfterLayout()
{
    QPointer<ZupoTextEditBox> self(this);
    QPointer<QQuickItem> box(_box);
    // The pointers are parameters and not captures, because parameters are copied into the
    // coroutine's frame, while captures would go with the lambda object when this method returns.
    auto focus = [](QPointer<ZupoTextEditBox> self, QPointer<QQuickItem> box) -> QCoro::Task<> {
        if (box && box->window()) {
            // A failed wait for the layout is ignored, since the focus should return to the box
            // all the same.
            try {
                auto layout = ExtensionsForUi::LayoutUpdatedAsync(box);
                co_await std::move(layout);
            } catch (const std::exception &) {
            }
        }
        // Ends early when the caption box goes, as it may before the pause is over.
        DelayFor pause(self.data(), 100);
        co_await pause;
        if (!self) co_return;
        if (box) box->forceActiveFocus(Qt::OtherFocusReason);
        self->_ignoreSelectionChanged = false;
    };
    RunDetached(focus(self, box), "caption focus after a pick");
}

void ZupoTextEditBox::TextBox_OnSelectionChanged()
{
    if (!_features || _ignoreSelectionChanged || _ignoreTextChanged) return;
    // SetSelection below raises the same signals, which would otherwise lead back into this
    // method.
    GuardScope guard(_ignoreSelectionChanged);
    RebuildEntities(DocumentText());
    const int start = SelectionStart(), end = SelectionEnd();
    int newStart = start, newEnd = end;
    // Each end that lies inside an entity moves outwards. With an entity at 3 to 7, a selection of
    // 5 to 10 becomes 3 to 10, one of 1 to 5 becomes 1 to 7, and a caret at 5 goes to 3.
    for (const Entity *e : std::as_const(_tappedAutoCompleteList)) {
        if (e->Indices().value(0) < start && start < e->Indices().value(1)) {
            newStart = e->Indices().value(0);
            break;
        }
    }
    for (const Entity *e : std::as_const(_tappedAutoCompleteList)) {
        if (e->Indices().value(0) < end && end < e->Indices().value(1)) {
            newEnd = e->Indices().value(1);
            break;
        }
    }
    // A caret (no selection) inside an entity goes to its start.
    if (start == end) newEnd = newStart;
    if (newStart != start || newEnd != end) SetSelection(newStart, newEnd);
}

void ZupoTextEditBox::TextBox_OnGotFocus(bool hasFocus)
{
    // Only the first focus shows the tag bar; losing the focus does not hide it here.
    if (!hasFocus || _focusedOnce) return;
    _focusedOnce = true;
    _tagBarVisible = true;
    emit TagBarVisibilityChanged();
    emit PropertyChanged(QStringLiteral("TagBarVisibility"));
}

// Returns false when the features are off, so that the caller can leave the paste to the box; true
// means the text was inserted here, as plain text without its formats.
bool ZupoTextEditBox::TextInputPasted()
{
    if (!_features) return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const QString pasted = mime && mime->hasText() ? mime->text() : QString();
    GuardScope guard(_ignoreSelectionChanged);
    const QString text = DocumentText();
    // A caret after trailing line breaks stands at the text's end, so the paste never drops the text before it.
    const int start = std::clamp(SelectionStart(), 0, int(text.size()));
    // With start as the lower bound, the text kept after the selection cannot overlap the text
    // kept before it.
    const int end = std::clamp(SelectionEnd(), start, int(text.size()));
    const QString before = text.left(start);
    const QString after = text.mid(end);
    QString newText = before + pasted + after;
    if (HasMaxTextLength()) newText = CutTo(newText, _maxTextLength);
    // Only selection events are held back here; the write still raises the text change through
    // which the caption is updated.
    WriteDocument(newText);
    // The caret goes behind the pasted part, or to the end of the text if the limit cut into it.
    SetCaret(int(std::min(before.size() + pasted.size(), newText.size())));
    RebuildEntities(newText);
    RefreshTextColors(int(newText.size()));
    return true;
}

} // namespace zupo
