import QtQuick
import QtQuick.Controls

// Who may comment on a post: three choices, submit or cancel. A press on the
// backdrop closes.
Rectangle {
    id: root
    required property var page
    readonly property var model: root.page.RestrictCommentsViewModel
    objectName: "RootGridFullScreenModal"
    color: "#cc000000"
    onWidthChanged: if (root.page) root.page.SizeChanged(width)
    Component.onCompleted: root.page.SizeChanged(width)

    MouseArea {
        Accessible.ignored: true // the backdrop; Escape closes the modal
        anchors.fill: parent
        onPressed: function(mouse) { mouse.accepted = root.page.RootGrid_OnPointerPressed(root.objectName) }
    }

    Rectangle {
        objectName: "RestrictCommentsModalContainer"
        anchors.centerIn: parent
        width: root.page.VisualState === "PhoneState" ? parent.width - 20 : Math.min(parent.width - 20, 420)
        height: column.implicitHeight + 40
        color: "#1e1e1e"
        radius: 4
        MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

        Column {
            id: column
            objectName: "RestrictCommentsModal"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 8

            Text {
                text: root.page.Text("RestrictCommentsTitle")
                textFormat: Text.PlainText
                color: "#ffffff"
                font.pixelSize: 18
            }
            ButtonGroup { id: choices }
            RadioButton {
                objectName: "AnyoneCanComment"
                ButtonGroup.group: choices
                text: root.page.Text("RestrictCommentsAnyone")
                checked: root.model.IsAnyoneCanCommentChecked
                onCheckedChanged: root.model.IsAnyoneCanCommentChecked = checked
            }
            RadioButton {
                objectName: "OnlyFollowing"
                ButtonGroup.group: choices
                text: root.page.Text("RestrictCommentsFollowing")
                checked: root.model.IsOnlyFollowingChecked
                onCheckedChanged: root.model.IsOnlyFollowingChecked = checked
            }
            RadioButton {
                objectName: "OnlyMe"
                ButtonGroup.group: choices
                text: root.page.Text("RestrictCommentsOnlyMe")
                checked: root.model.IsOnlyMeChecked
                onCheckedChanged: root.model.IsOnlyMeChecked = checked
            }
            Row {
                spacing: 8
                Button {
                    objectName: "Submit"
                    text: root.page.Text("RestrictCommentsSubmit")
                    onClicked: root.page.Submit_Click()
                }
                Button {
                    objectName: "Cancel"
                    text: root.page.Text("Cancel")
                    onClicked: root.page.Cancel_Click()
                }
            }
        }
    }
}
