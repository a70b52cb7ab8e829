import QtQuick
import QtQuick.Controls

// Over the window while an account is connected in the browser.
Rectangle {
    id: root
    required property var page
    objectName: "BrowserSignInOverlay"
    color: "#cc000000"

    MouseArea { anchors.fill: parent; Accessible.ignored: true } // holds presses

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 360)
        spacing: 16

        Text {
            width: parent.width
            text: root.page.Text("BrowserSignInWaiting")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#ffffff"
            font.pixelSize: 18
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            width: 40
            height: 40
        }
        Button {
            objectName: "BrowserSignInCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.page.Text("Cancel")
            onClicked: root.page.Cancel_OnTapped()
        }
    }
}
