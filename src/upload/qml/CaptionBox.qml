import QtQuick
import QtQuick.Controls

// The caption box (at most 140 characters) and its counter; Enter is the
// page's (CaptionKeyReleased). Shared by the details page and the share
// window's page.
Column {
    id: box
    required property var page
    spacing: 4

    TextArea {
        id: textInputBox
        objectName: "TextInputBox"
        width: parent.width
        height: 96
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        placeholderText: qsTr("Write a caption")
        focus: true
        Component.onCompleted: text = box.page.CaptionText
        onTextChanged: {
            if (text === box.page.CaptionText) return
            box.page.CaptionText = text
            if (text !== box.page.CaptionText) { text = box.page.CaptionText; cursorPosition = length }
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) event.accepted = true
        }
        Keys.onReleased: (event) => { event.accepted = box.page.CaptionKeyReleased(event.key) }
        // The page keeps the caption within its limit; the box shows what it kept.
        readonly property string pageCaption: box.page ? box.page.CaptionText : ""
        onPageCaptionChanged: if (text !== pageCaption) { text = pageCaption; cursorPosition = length }
    }
    Text {
        objectName: "CharsDisplay"
        anchors.right: parent.right
        color: box.page.CharsRemaining < 10 ? "#E05555" : "#888888"
        text: box.page.CharsRemaining
    }
}
