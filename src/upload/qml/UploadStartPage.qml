import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs

// Where posting begins: choose a video, drop one here, or open the drafts.
Item {
    id: root
    required property var page

    function reportSize() { if (root.page && width > 0 && height > 0) root.page.SetWindowSize(width, height) }
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()
    Component.onCompleted: reportSize()

    Rectangle { anchors.fill: parent; color: "#101010" }

    DropArea {
        id: dropTarget
        objectName: "DropTarget"
        anchors.fill: parent
        onEntered: (drag) => { drag.accepted = root.page.DropTarget_OnDragEnter(drag.urls) }
        onExited: root.page.DropTarget_OnDragLeave()
        onDropped: (drop) => {
            root.page.DropTarget_OnDrop(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 16

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 22
            text: qsTr("Post a video")
        }
        Rectangle {
            id: dragDropIcon
            objectName: "DragDropIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 140
            radius: 8
            color: "transparent"
            border.color: root.page.IsDragOver ? "#00BF8F" : "#555555"
            border.width: 2
            scale: root.page.IsDragOver ? 1.08 : 1.0
            Behavior on scale { NumberAnimation { duration: 150 } }
            Text {
                anchors.centerIn: parent
                color: "#BBBBBB"
                text: qsTr("Drop a video here")
            }
        }
        Text {
            objectName: "OrGridRow"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: "#888888"
            text: qsTr("or")
        }
        Button {
            objectName: "ChooseAFileButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Choose a file")
            enabled: !root.page.IsLoading
            onClicked: root.page.ChooseFile_OnTapped()
        }
        Button {
            objectName: "DraftGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.page.IsDraftsEntryVisible
            text: qsTr("Drafts")
            onClicked: root.page.ChooseDrafts_OnTapped()
        }
        ProgressBar {
            width: parent.width
            visible: root.page.LoadingProgress > 0 && root.page.LoadingProgress < 100
            from: 0
            to: 100
            value: root.page.LoadingProgress
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.page.IsLoading
            visible: running
        }
        Text {
            objectName: "ErrorMsg"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            color: "#E05555"
            textFormat: Text.PlainText
            text: root.page.ErrorMsg
        }
    }

    Button {
        objectName: "Close"
        anchors { right: parent.right; top: parent.top; margins: 12 }
        text: qsTr("Close")
        onClicked: root.page.Close_OnClick()
    }

    FileDialog {
        id: picker
        objectName: "FilePicker"
        title: qsTr("Choose a video")
        fileMode: FileDialog.OpenFile
        nameFilters: root.page.Picker.NameFilters
        currentFolder: root.page.Picker.StartFolder
        onAccepted: root.page.Picker.Picked(selectedFile)
        onRejected: root.page.Picker.Cancelled()
    }
    readonly property bool pickerOpen: root.page ? root.page.Picker.IsOpen : false
    onPickerOpenChanged: if (pickerOpen) picker.open()
}
