import QtQuick
import QtQuick.Controls

// Changing the avatar: the crop control in edit mode, submit and cancel.
// A press on the backdrop closes.
Rectangle {
    id: root
    required property var page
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
        id: container
        objectName: "Container"
        anchors.centerIn: parent
        width: root.page.VisualState === "PhoneState" ? parent.width - 20 : Math.min(parent.width - 20, 420)
        height: column.implicitHeight + 40
        color: "#1e1e1e"
        radius: 4
        opacity: 0
        Component.onCompleted: enterTransition.start()
        MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

        NumberAnimation { id: enterTransition; target: container; property: "opacity"; to: 1; duration: 150 }
        NumberAnimation { id: exitTransition; target: container; property: "opacity"; to: 0; duration: 150 }
        Connections {
            target: root.page
            function onExitTransitionRequested() { exitTransition.start() }
        }

        Column {
            id: column
            objectName: "InnerGrid"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12

            AvatarCropControl {
                objectName: "CropControl"
                anchors.horizontalCenter: parent.horizontalCenter
                control: root.page.CropControl
                Component.onCompleted: root.page.CropControl.IsEditAvatar = true
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Button {
                    objectName: "Submit"
                    text: root.page.Text("EditAvatarSubmit")
                    enabled: !root.page.IsBusy
                    onClicked: root.page.Submit_Click()
                }
                Button {
                    objectName: "Cancel"
                    text: root.page.Text("Cancel")
                    onClicked: root.page.Cancel_Click()
                }
                BusyIndicator {
                    running: root.page.IsBusy
                    visible: running
                    width: 32
                    height: 32
                }
            }
        }
    }
}
