import QtQuick
import QtQuick.Controls

// Any user's profile.
Rectangle {
    id: root
    objectName: "ProfilePageInstance"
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
