import QtQuick
import QtQuick.Controls

// One list of the find-friends page: its title, up to eight people, a
// connect prompt or a message, and the link to the whole list.
Column {
    id: column
    property string title: ""
    property var users: []
    property bool loading: false
    property string messageTemplate: ""
    property string messageText: ""
    property bool showConnect: false
    property string connectText: ""
    property string connectLabel: ""
    property color fillColor: "#00BF8F"
    signal connect()
    signal viewAll()
    signal userTapped(var user)
    // A row's avatar to show (recycling false) or to release (true).
    signal avatarChanging(var avatar, var user, bool recycling)
    spacing: 6

    Text { text: column.title; color: "white"; font.pixelSize: 18; font.bold: true }
    Repeater {
        model: column.users
        delegate: UserRow {
            id: row
            required property var modelData
            property var avatarItem: null
            width: column.width
            user: modelData
            fillColor: column.fillColor
            onClicked: column.userTapped(modelData)
            onAvatarShown: function(a) { row.avatarItem = a; column.avatarChanging(a, row.modelData, false) }
            Component.onDestruction: column.avatarChanging(row.avatarItem, row.modelData, true)
        }
    }
    BusyIndicator { running: column.loading; visible: running; height: 32 }
    MessageHost { width: column.width; template: column.loading ? "" : column.messageTemplate; text: column.messageText }
    Text {
        visible: column.showConnect
        width: column.width
        wrapMode: Text.Wrap
        text: column.connectText
        color: "#9A9A9A"
        font.pixelSize: 13
    }
    Button { objectName: column.objectName + "Connect"; visible: column.showConnect; text: column.connectLabel; onClicked: column.connect() }
    Button { visible: column.users.length > 0; text: qsTr("View all"); flat: true; onClicked: column.viewAll() }
}
