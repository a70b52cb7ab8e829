import QtQuick
import QtQuick.Controls

// The home timeline: the feed, with the signed-out header over the region's
// timeline when nobody is signed in.
Item {
    id: root
    required property var page

    Rectangle {
        id: loggedOutHeader
        objectName: "LoggedOutHeader"
        visible: !root.page.IsAuthenticated
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? 56 : 0
        color: "#161616"
        onHeightChanged: root.page.ZupoList.HeaderHeight = height

        Text {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Zupo"
            color: "#00bf8f"
            font.pixelSize: 22
            font.bold: true
        }
        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            Button { text: qsTr("Sign in"); onClicked: root.page.SignIn() }
            Button { text: qsTr("Sign up"); onClicked: root.page.SignUp() }
        }
    }

    ZupoListControl {
        anchors { left: parent.left; right: parent.right; top: loggedOutHeader.bottom; bottom: parent.bottom }
        control: root.page.ZupoList
    }
}
