import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs

// Find friends: contacts, Kwazo friends and suggestions side by side (stacked
// when narrow), each with its connect prompt or message, and follow all.
Rectangle {
    id: root
    required property var page
    color: "#101010"
    readonly property color fillColor: root.page.User ? root.page.User.ProfileBgBrush : "#00BF8F"

    states: [
        State { name: "ExtraNarrow"; when: root.width < 600 },
        State { name: "Narrow"; when: root.width >= 600 && root.width < 900 },
        State { name: "WideUpToFullScreen"; when: root.width >= 900 }
    ]
    onStateChanged: root.page.IsNarrowUsers = state !== "WideUpToFullScreen"
    Component.onCompleted: root.page.IsNarrowUsers = state !== "WideUpToFullScreen"

    FileDialog {
        id: picker
        objectName: "ContactPicker"
        title: qsTr("Choose your address book (vCard)")
        nameFilters: [qsTr("Address books (*.vcf *.vcard)"), qsTr("All files (*)")]
        fileMode: FileDialog.OpenFiles
        onAccepted: root.page.ContactFilesChosen(selectedFiles)
        onRejected: root.page.ContactFilesChosen([])
    }
    // the page asks for the vCard files when Connect is tapped
    readonly property int pickRequests: root.page.ContactPickRequests
    onPickRequestsChanged: picker.open()

    Flickable {
        objectName: "FriendLists"
        anchors { fill: parent; margins: 16 }
        visible: root.page.FriendListsVisible
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: parent.width
            spacing: 16
            ZupoFollowAllButton {
                objectName: "FollowAll"
                followCommand: root.page.FollowAllCommand
                followButtonState: root.page.FollowAllButtonState
                fillColor: root.fillColor
            }
            Grid {
                width: parent.width
                columns: root.page.IsNarrowUsers ? 1 : 3
                columnSpacing: 16
                rowSpacing: 16
                readonly property real columnWidth: root.page.IsNarrowUsers ? width : (width - 32) / 3
                FriendColumn {
                    objectName: "Contacts"
                    width: parent.columnWidth
                    title: qsTr("Contacts")
                    users: root.page.ContactsPreview
                    loading: root.page.IsContactsLoading
                    messageTemplate: root.page.ContactsErrorTemplate
                    messageText: root.page.ContactsErrorMessage !== "" ? root.page.ContactsErrorMessage : root.page.ContactsErrorText
                    showConnect: root.page.AdditionalContactTextVisible || root.page.AdditionalNarrowContactTextVisible
                    connectText: root.page.ContactsErrorMessage !== "" ? root.page.ContactsErrorMessage : qsTr("Find friends from your address book.")
                    connectLabel: qsTr("Connect address book")
                    fillColor: root.fillColor
                    onAvatarChanging: function(a, u, r) { root.page.ListView_OnContainerContentChanging(a, u, r) }
                    onConnect: root.page.ContactConnectButton_Clicked()
                    onViewAll: root.page.ViewAll(1)
                    onUserTapped: function(u) { root.page.User_Tapped(u) }
                }
                FriendColumn {
                    objectName: "KwazoFriends"
                    width: parent.columnWidth
                    title: qsTr("Kwazo")
                    users: root.page.KwazoFriendsPreview
                    loading: root.page.IsKwazoFriendsLoading
                    messageTemplate: root.page.KwazoFriendsErrorTemplate
                    messageText: root.page.KwazoFriendsErrorText
                    showConnect: root.page.AdditionalKwazoTextVisible || root.page.AdditionalNarrowKwazoTextVisible
                    connectText: root.page.KwazoErrorMsg !== "" ? root.page.KwazoErrorMsg : qsTr("Find friends you follow on Kwazo.")
                    connectLabel: qsTr("Connect Kwazo")
                    fillColor: root.fillColor
                    onAvatarChanging: function(a, u, r) { root.page.ListView_OnContainerContentChanging(a, u, r) }
                    onConnect: root.page.KwazoConnectButton_Clicked()
                    onViewAll: root.page.ViewAll(2)
                    onUserTapped: function(u) { root.page.User_Tapped(u) }
                }
                FriendColumn {
                    objectName: "Suggestions"
                    width: parent.columnWidth
                    title: qsTr("Suggested")
                    users: root.page.SuggestionsPreview
                    loading: root.page.IsSuggestionsLoading
                    messageTemplate: root.page.SuggestionsErrorTemplate
                    messageText: root.page.SuggestionsErrorText
                    fillColor: root.fillColor
                    onAvatarChanging: function(a, u, r) { root.page.ListView_OnContainerContentChanging(a, u, r) }
                    onViewAll: root.page.ViewAll(3)
                    onUserTapped: function(u) { root.page.User_Tapped(u) }
                }
            }
        }
    }
    MessageHost { anchors.fill: parent; template: root.page.HasError ? root.page.PageErrorTemplate : "" }
    BusyIndicator { anchors.centerIn: parent; running: root.page.IsLoading; visible: running }
}
