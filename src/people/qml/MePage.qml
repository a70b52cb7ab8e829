import QtQuick
import QtQuick.Controls

// The signed-in user's own profile.
Rectangle {
    id: root
    objectName: "MePageInstance"
    required property var page
    color: "#101010"
    ProfileControl {
        anchors.fill: parent
        control: root.page.Profile
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.page.IsLoading
        visible: running
    }
}
