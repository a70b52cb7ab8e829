import QtQuick
import QtQuick.Controls

// Shows one of the message templates a people page or list puts up in place
// of its content: a general or connectivity error, an empty list, and their
// small variants; custom ones show the page's text.
Item {
    id: root
    // "GeneralErrorTemplate", "ConnectivityErrorTemplate", "SmallConnectivityErrorTemplate",
    // "CustomSmallErrorTemplate", "SmallEmptyListErrorTemplate",
    // "CustomSmallEmptyListErrorTemplate", "EmptyListErrorTemplate"; empty: nothing
    property string template: ""
    property string text: ""
    // A host that can load again shows "Try again" under an error (not under
    // an empty list) and hears retry() when it is clicked.
    property bool retryable: false
    signal retry()
    readonly property bool small: template.indexOf("Small") >= 0
    readonly property bool showsRetry: retryable && template !== "" && template.indexOf("Empty") < 0
    visible: template !== ""
    implicitHeight: visible ? content.implicitHeight + 32 : 0

    function textFor(t) {
        if (t.indexOf("Custom") === 0) return root.text
        if (t.indexOf("Connectivity") >= 0) return qsTr("You appear to be offline. Check your connection and try again.")
        if (t.indexOf("Empty") >= 0) return qsTr("Nobody here yet.")
        return qsTr("Something went wrong. Please try again.")
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 8
        Text {
            id: label
            objectName: "MessageText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.textFor(root.template)
            color: "#9A9A9A"
            font.pixelSize: root.small ? 13 : 16
            textFormat: Text.PlainText
        }
        Button {
            objectName: "MessageRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.showsRetry
            text: qsTr("Try again")
            onClicked: root.retry()
        }
    }
}
