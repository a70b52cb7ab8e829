import QtQuick

// A user's follow button (user lists, find friends, the profile): its state
// is the user's follow state, a tap runs the user's follow command, which
// follows, unfollows or sends a request itself.
Item {
    id: root
    property var user: null
    property color fillColor: "#00BF8F"
    // Filled faces for the large variant.
    property bool large: false
    property bool small: false
    readonly property int followState: root.user ? root.user.FollowButtonState : 0
    implicitWidth: toggle.implicitWidth
    implicitHeight: toggle.implicitHeight
    visible: followState !== 0

    ZupoToggleButton {
        id: toggle
        objectName: "FollowToggle"
        Accessible.name: root.followState === 4 ? qsTr("Following") : root.followState === 5 ? qsTr("Requested") : qsTr("Follow")
        anchors.fill: parent
        state: root.followState
        enabled: root.user !== null && root.user.FollowingEnabled
        onClicked: if (root.user && root.user.CanFollow()) root.user.Follow()
        notFollowingVisual: FollowStateLabel {
            label: root.small ? "+" : qsTr("Follow")
            fillColor: root.fillColor
            filled: false
            implicitWidth: root.small ? 32 : (root.large ? 140 : 88)
            implicitHeight: root.large ? 40 : 32
        }
        followingVisual: FollowStateLabel {
            label: qsTr("Following")
            icon: root.small ? "check" : ""
            fillColor: root.fillColor
            filled: true
            implicitWidth: root.small ? 32 : (root.large ? 140 : 88)
            implicitHeight: root.large ? 40 : 32
        }
        followRequestedVisual: FollowStateLabel {
            label: qsTr("Requested")
            icon: root.small ? "more" : ""
            fillColor: root.fillColor
            filled: root.large
            implicitWidth: root.small ? 32 : (root.large ? 140 : 88)
            implicitHeight: root.large ? 40 : 32
        }
        // the state may already be set when the faces arrive
        Component.onCompleted: activeVisual = visualFor(state)
    }
}
