import QtQuick
import QtQuick.Controls

// The first job of the upload queue: its thumbnail, its progress while it
// runs, and, once it failed, the error with retry and delete.
Rectangle {
    id: root
    required property var uploadJobs
    readonly property var job: root.uploadJobs ? root.uploadJobs.FirstItem : null
    visible: root.uploadJobs !== null && root.uploadJobs.Visibility && root.job !== null
    height: visible ? 64 : 0
    color: "#202020"

    Image {
        id: thumb
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        width: 48
        height: 48
        fillMode: Image.PreserveAspectCrop
        source: root.job ? root.job.ThumbUrl : ""
        cache: false
    }
    Column {
        anchors { left: thumb.right; leftMargin: 12; right: buttons.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 6
        Text {
            objectName: "UploadStatus"
            width: parent.width
            color: "white"
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: root.job ? (root.job.IsActive ? root.job.StatusText : root.job.ErrorMessage) : ""
        }
        ProgressBar {
            objectName: "UploadProgressBar"
            width: parent.width
            visible: root.job !== null && root.job.IsActive
            from: 0
            to: 100
            value: root.job ? root.job.Progress : 0
        }
    }
    Row {
        id: buttons
        objectName: "UploadError"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 6
        visible: root.job !== null && root.job.IsNotActive
        Button {
            objectName: "UploadRetry"
            text: qsTr("Retry")
            onClicked: root.uploadJobs.RetryCommand.Execute(root.job)
        }
        Button {
            objectName: "UploadDelete"
            text: qsTr("Delete")
            onClicked: root.uploadJobs.DeleteCommand.Execute(root.job)
        }
    }
}
