import QtQuick
import QtQuick.Controls

// Over the post list: the page title with its subtitle, and the new-user
// hints (the first one, then the follow hint with its round follow glyph).
Item {
    id: root
    required property var control

    Text {
        id: title
        objectName: "PageTitle"
        anchors { left: parent.left; top: parent.top; margins: 12 }
        width: Math.min(implicitWidth, parent.width - 24)
        visible: text !== "" && (root.control.IsNarrowState ? root.control.IsPageTitleVisibleNarrow
                                                            : root.control.IsPageTitleVisible)
        // Escaped runs, styled by the control.
        textFormat: Text.StyledText
        text: root.control.FullPageTitle
        color: "white"
        font.pixelSize: 20
        elide: Text.ElideRight
        TapHandler {
            enabled: root.control.IsPageTitleClickable
            onTapped: root.control.PageTitle_OnTapped()
        }
    }

    Rectangle {
        objectName: "NewUserHints"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 64 }
        visible: root.control.NewUserHintsVisibile
        width: Math.min(parent.width - 32, 420)
        height: hints.implicitHeight + 24
        radius: 6
        color: "#e0202020"
        Column {
            id: hints
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 8
            Text {
                objectName: "Hint1"
                visible: root.control.Hint1Visibility
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: "#cccccc"
                text: qsTr("Scroll or use the arrow keys to move from post to post.")
            }
            Row {
                objectName: "Hint2"
                visible: root.control.Hint2Visibility
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    color: "#8c8c8c"
                    font.pixelSize: 14
                    text: root.control.HintFollowTextWide[0]
                }
                Rectangle {
                    visible: root.control.HintFollowTextWide.length === 2
                    width: 18; height: 18; radius: 9
                    color: root.control.SecondaryBrush
                    Text { anchors.centerIn: parent; text: "+"; color: "white"; font.pixelSize: 14 }
                }
                Text {
                    visible: root.control.HintFollowTextWide.length === 2
                    textFormat: Text.PlainText
                    color: "#8c8c8c"
                    font.pixelSize: 14
                    text: root.control.HintFollowTextWide.length === 2 ? root.control.HintFollowTextWide[1] : ""
                }
            }
            Button {
                objectName: root.control.Hint1Visibility ? "NextHintButton" : "DoneHintButton"
                text: root.control.Hint1Visibility ? qsTr("Next") : qsTr("Done")
                onClicked: root.control.Hint1Visibility ? root.control.Next_TutorialButton_Tapped()
                                                        : root.control.Done_TutorialButton_Tapped()
            }
        }
    }
}
