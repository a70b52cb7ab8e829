import QtQuick
import QtQuick.Controls

// The caption: the post plays in the square preview; the caption is written
// below it (at most 140 characters). Enter goes on to sharing.
Item {
    id: root
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        spacing: 16
        width: root.page.PreviewWindowWidth

        CropPreview { objectName: "PreviewContainer"; page: root.page }

        TextArea {
            id: textInputBox
            objectName: "TextInputBox"
            width: parent.width
            height: 96
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            placeholderText: qsTr("Write a caption")
            focus: true
            Component.onCompleted: text = root.page.CaptionText
            onTextChanged: {
                if (text === root.page.CaptionText) return
                root.page.CaptionText = text
                if (text !== root.page.CaptionText) { text = root.page.CaptionText; cursorPosition = length }
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) event.accepted = true
            }
            Keys.onReleased: (event) => { event.accepted = root.page.CaptionKeyReleased(event.key) }
            // The page keeps the caption within its limit; the box shows what it kept.
            readonly property string pageCaption: root.page ? root.page.CaptionText : ""
            onPageCaptionChanged: if (text !== pageCaption) { text = pageCaption; cursorPosition = length }
        }
        Text {
            objectName: "CharsDisplay"
            anchors.right: parent.right
            color: root.page.CharsRemaining < 10 ? "#E05555" : "#888888"
            text: root.page.CharsRemaining
        }
        BusyIndicator { running: root.page.IsSaving; visible: running }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Button { objectName: "Back"; text: qsTr("Back"); onClicked: root.page.Back() }
            Button { objectName: "Next"; text: qsTr("Next"); onClicked: root.page.Next() }
        }
    }
}
