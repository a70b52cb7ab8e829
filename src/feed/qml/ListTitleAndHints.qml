import QtQuick
import QtQuick.Controls

// Over the post list: the page title with its subtitle, a user's lists'
// narrow bio (the user's name and counts) in its place in the narrow layouts,
// the user drop-down beside either of them, and the new-user hints (the
// first one, then the follow hint with its round follow glyph). The grid
// shows its own title (ZupoListControl.qml).
Item {
    id: root
    required property var control
    // A user's posts or likes: the list's user has a menu.
    readonly property bool isUserList: root.control.Source === 1 || root.control.Source === 15

    // The user menu's button: the menu opens by it, in window coordinates.
    component UserDropdown: Button {
        id: dropdown
        required property var control
        objectName: "DropdownMenuUser"
        flat: true
        text: qsTr("User menu")
        display: AbstractButton.IconOnly
        icon.source: "qrc:/icons/ui/down.png"
        icon.color: palette.buttonText
        icon.width: 16
        icon.height: 16
        Accessible.name: qsTr("User menu")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: {
            const at = dropdown.mapToItem(null, 3, -5)
            dropdown.control.DropdownMenuUser_Click(at.x, at.y)
        }
    }

    Row {
        id: titleRow
        anchors { left: parent.left; top: parent.top; margins: 12 }
        spacing: 4
        visible: root.control.IsListMode && title.text !== ""
                 && (root.control.IsNarrowState ? root.control.IsPageTitleVisibleNarrow : root.control.IsPageTitleVisible)
        Text {
            id: title
            objectName: "PageTitle"
            Accessible.role: root.control.IsPageTitleClickable ? Accessible.Button : Accessible.StaticText
            Accessible.name: root.control.PageTitle
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 24 - (wideDropdown.visible ? wideDropdown.width + 4 : 0))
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
        UserDropdown {
            id: wideDropdown
            control: root.control
            anchors.verticalCenter: parent.verticalCenter
            visible: root.isUserList
        }
    }

    // The narrow layouts of a user's lists: the user's title over the post,
    // as wide as the post leaves it, while no comments are open.
    Row {
        objectName: "NarrowBio"
        anchors { left: parent.left; top: parent.top; margins: 12 }
        spacing: 4
        visible: root.control.IsNarrowBioVisibleAndActivated && bio.text !== ""
        Text {
            id: bio
            objectName: "NarrowBioTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, root.control.NarrowBioTitleWidth - bioDropdown.width - 4,
                                        root.width - 24 - bioDropdown.width - 4))
            textFormat: Text.StyledText
            text: root.control.FullUserPageTitle
            color: "white"
            font.pixelSize: 18
            elide: Text.ElideRight
            TapHandler { onTapped: root.control.PageTitle_OnTapped() }
        }
        UserDropdown {
            id: bioDropdown
            control: root.control
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Rectangle {
        objectName: "NewUserHints"
        // Under the title where the post's details lie over its lower part
        // (the square layout), else over the post's lower part.
        readonly property bool atTop: root.control.LayoutState === "Square"
        anchors.horizontalCenter: parent.horizontalCenter
        y: atTop ? 56 : parent.height - height - 64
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
            Flow {
                objectName: "Hint2"
                visible: root.control.Hint2Visibility
                width: parent.width
                spacing: 2
                // The narrow and the wide layout each have their follow hint.
                readonly property var hint: root.control.IsNarrowState ? root.control.HintFollowTextNarrow
                                                                       : root.control.HintFollowTextWide
                Text {
                    textFormat: Text.PlainText
                    color: "#8c8c8c"
                    font.pixelSize: 14
                    text: parent.hint[0]
                }
                Rectangle {
                    visible: parent.hint.length === 2
                    width: 18; height: 18; radius: 9
                    color: root.control.SecondaryBrush
                    Text { anchors.centerIn: parent; text: "+"; color: "white"; font.pixelSize: 14 }
                }
                Text {
                    visible: parent.hint.length === 2
                    textFormat: Text.PlainText
                    color: "#8c8c8c"
                    font.pixelSize: 14
                    text: parent.hint.length === 2 ? parent.hint[1] : ""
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
