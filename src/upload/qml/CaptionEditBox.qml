import QtQuick
import QtQuick.Controls

// A text box run by a caption editor (ZupoTextEditBox): the editor reads and
// colours the box's document; this view shows its suggestions, counter and
// busy ring. Ctrl+V pastes plain text through the editor; while suggestions
// are offered, Up and Down move through them, Enter picks one and Escape
// closes them (on the press; an owner that reads the window's key releases
// itself sets keysOnRelease and does those three there). keyReleased(key)
// lets the owner act on a released key (return true when handled); Return
// inserts a line break only with acceptsReturn.
Item {
    id: root
    required property var editor
    property alias box: input
    property alias placeholderText: input.placeholderText
    property string boxName: "TextInputBox"
    property bool acceptsReturn: false
    property bool keysOnRelease: false
    // A press that picked or closed the list: its release is not the owner's.
    property bool pressConsumed: false
    property bool showCounter: root.editor ? root.editor.HasMaxTextLength : false
    property bool suggestionsAbove: false
    // The suggestion list is at most this high (a page gives what its window leaves).
    property real suggestionsMaxHeight: 240
    property string counterName: "CharsRemaining"
    property var keyReleased: null
    // A tapped suggestion goes to this function when the owner gives one
    // (its handler of the suggestion list), else to the editor.
    property var suggestionClicked: null
    implicitHeight: 96

    TextArea {
        id: input
        objectName: root.boxName
        Accessible.name: qsTr("Caption")
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: counterRow.top
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: "#FFFFFF"
        Component.onCompleted: if (root.editor) root.editor.RichEditBox = input
        Keys.onPressed: (event) => {
            if (event.matches(StandardKey.Paste)) {
                if (root.editor && root.editor.TextInputPasted()) event.accepted = true
                return
            }
            const open = root.editor && root.editor.IsAutoCompleteListOpen && suggestions.count > 0
            const isReturn = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (open && (event.key === Qt.Key_Down || event.key === Qt.Key_Up)) {
                if (!root.keysOnRelease) root.editor.MoveHighlight(event.key === Qt.Key_Down ? 1 : -1)
                event.accepted = true
            } else if (isReturn && open && !root.keysOnRelease && root.editor.PickHighlighted()) {
                root.pressConsumed = true
                event.accepted = true
            } else if (isReturn && !root.acceptsReturn) {
                event.accepted = true
            } else if (event.key === Qt.Key_Escape && open && !root.keysOnRelease) {
                root.editor.AttemptCloseList()
                root.pressConsumed = true
                event.accepted = true
            }
        }
        Keys.onReleased: (event) => {
            if (root.pressConsumed) {
                root.pressConsumed = false
                event.accepted = true
            } else if (root.keyReleased && root.keyReleased(event.key)) {
                event.accepted = true
            }
        }
    }

    Row {
        id: counterRow
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.showCounter ? 20 : 0
        spacing: 6
        BusyIndicator {
            objectName: "SuggestionsBusy"
            width: 18
            height: 18
            running: root.editor ? root.editor.IsBusy : false
            visible: running
        }
        Text {
            objectName: root.counterName
            visible: root.showCounter
            color: root.editor ? root.editor.CharsRemainingBrush : "#888888"
            text: root.editor ? root.editor.TotalCharsDisplay : ""
        }
    }

    // The list opens below the box, or above it when the owner asks or when
    // the window has more room there; it is never taller than that room.
    property bool openAbove: root.suggestionsAbove
    property real roomForSuggestions: root.suggestionsMaxHeight
    function placeSuggestions() {
        const win = root.Window.window
        if (!win) return
        const above = root.mapToItem(null, 0, 0).y
        const below = win.height - root.mapToItem(null, 0, input.height).y
        const wanted = Math.min(suggestions.contentHeight, root.suggestionsMaxHeight)
        root.openAbove = root.suggestionsAbove || (below < wanted && above > below)
        root.roomForSuggestions = Math.max(0, root.openAbove ? above : below)
    }

    // An open list follows the window and the box when a resize lays the page out anew.
    onYChanged: if (popup.visible) root.placeSuggestions()
    Connections {
        target: root.Window.window
        function onHeightChanged() { if (popup.visible) Qt.callLater(root.placeSuggestions) }
        function onWidthChanged() { if (popup.visible) Qt.callLater(root.placeSuggestions) }
    }

    Popup {
        id: popup
        objectName: "AutoCompletePopup"
        visible: root.editor ? root.editor.IsAutoCompleteListOpen : false
        closePolicy: Popup.NoAutoClose
        focus: false
        padding: 0
        x: 0
        y: root.openAbove ? -height : input.height
        width: root.width
        height: Math.min(suggestions.contentHeight, root.suggestionsMaxHeight, root.roomForSuggestions)
        onAboutToShow: root.placeSuggestions()
        background: Rectangle { color: "#202020"; border.color: "#333333" }

        ListView {
            id: suggestions
            objectName: root.boxName + "AutoCompleteListView"
            anchors.fill: parent
            clip: true
            model: root.editor ? root.editor.AutoCompleteList : []
            onContentHeightChanged: if (popup.visible) root.placeSuggestions()
            currentIndex: root.editor ? root.editor.HighlightedIndex : -1
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 44
                // Marked as the editor's highlight, the one Enter picks (the
                // view's own current item starts at the first row: not that).
                color: (root.editor && root.editor.HighlightedIndex === row.index) || hover.hovered ? "#333333" : "transparent"
                objectName: "Suggestion" + index
                HoverHandler { id: hover }
                Accessible.role: Accessible.ListItem
                Accessible.name: row.modelData.Text
                TapHandler {
                    onTapped: root.suggestionClicked ? root.suggestionClicked(row.modelData)
                                                     : root.editor.PickSuggestion(row.modelData)
                }
                // A mention shows its user's Kwazo name beside the user name; a tag only its text.
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: 6
                        Text {
                            text: row.modelData.Text
                            color: row.modelData.SecondaryBrush
                            font.bold: true
                            textFormat: Text.PlainText
                        }
                        Text {
                            visible: row.modelData.EntityType === 1 && row.modelData.IsKwazoDisplayed
                            text: row.modelData.KwazoDisplayScreenname
                            color: "#8C8C8C"
                            textFormat: Text.PlainText
                        }
                    }
                    Text { text: row.modelData.Subtext; color: "#8C8C8C"; font.pixelSize: 12; textFormat: Text.PlainText }
                }
            }
        }
    }
}
