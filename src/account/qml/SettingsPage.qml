import QtQuick
import QtQuick.Controls

// The account page: profile fields (saved when a box is left), colour,
// verification, privacy and content switches, connected accounts, links and
// sign-out. Every decision is the page's; this view reports input to it.
Item {
    id: root
    required property var page
    objectName: "SettingsPageRoot"

    Rectangle { anchors.fill: parent; color: "#101010" }

    component Heading: Text {
        color: "#8a8a8a"
        font.pixelSize: 13
        font.bold: true
        topPadding: 16
    }
    component ErrorLine: Text {
        visible: text.length > 0
        color: "#E94D57"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        width: parent ? parent.width : 0
    }
    // A profile field: its box, its limit, and its save when left.
    component Field: Column {
        id: field
        required property string name
        required property string label
        property string value
        property int limit: 32767
        property string error
        width: parent ? parent.width : 0
        spacing: 2
        Text { text: field.label; color: "#cccccc" }
        TextField {
            objectName: field.name + "RichEditBox"
            width: parent.width
            text: field.value
            maximumLength: field.limit
            color: "white"
            background: Rectangle { color: "#262626"; radius: 4; border.color: root.page.SecondaryBrush; border.width: parent.activeFocus ? 1 : 0 }
            onActiveFocusChanged: if (!activeFocus) root.page.SaveField(field.name, text)
        }
        Text {
            visible: field.limit < 32767
            text: (field.limit - (parent.children[1].text.length)) + ""
            color: "#8a8a8a"
            font.pixelSize: 11
        }
        ErrorLine { text: field.error }
    }

    Flickable {
        id: scrollViewer
        objectName: "ScrollViewer"
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        onContentYChanged: root.page.VerticalOffset = contentY
        onContentHeightChanged: restore()
        function restore() {
            if (root.page.RestoreVerticalOffset >= 0 && contentHeight > height) {
                contentY = Math.min(root.page.RestoreVerticalOffset, contentHeight - height)
                root.page.RestoreVerticalOffset = -1
            }
        }
        Connections {
            target: root.page
            function onRestoreVerticalOffsetChanged() { scrollViewer.restore() }
        }

        Column {
            id: column
            x: 20; y: 12
            width: Math.min(scrollViewer.width - 40, 560)
            spacing: 8

            Heading { text: qsTr("PROFILE") }
            Field { name: "Username"; label: qsTr("Name"); value: root.page.UsernameText; limit: 32; error: root.page.UsernameErrorMessage }
            Field { name: "Bio"; label: qsTr("Bio"); value: root.page.BioText; limit: 140; error: root.page.BioErrorMessage }
            Field { name: "Location"; label: qsTr("Location"); value: root.page.LocationText; limit: 30; error: root.page.LocationErrorMessage }

            Heading { text: qsTr("PROFILE COLOR") }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.page.Swatches
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        readonly property var flags: [root.page.IsRedOn, root.page.IsOrangeOn, root.page.IsYellowOn,
                            root.page.IsGreenOn, root.page.IsTealOn, root.page.IsBlueLightOn, root.page.IsBlueDarkOn,
                            root.page.IsPurpleOn, root.page.IsPinkOn]
                        objectName: "Swatch_" + modelData
                        width: 36; height: 36; radius: 18
                        color: "#" + modelData.substring(2)
                        border.color: "white"
                        border.width: flags[index] ? 3 : 0
                        TapHandler { onTapped: root.page.Swatch_Tapped(parent.modelData) }
                    }
                }
            }
            ErrorLine { text: root.page.ProfileColorErrorMessage }

            Heading { text: qsTr("ACCOUNT") }
            Row {
                width: parent.width
                spacing: 8
                Field { name: "Email"; label: qsTr("E-mail"); value: root.page.EmailText; error: root.page.EmailErrorMessage; width: parent.width - 44 }
                Rectangle {
                    objectName: "EmailVerify"
                    width: 36; height: 36; radius: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.page.EmailVerifiedFill
                    Text { anchors.centerIn: parent; text: root.page.EmailVerified ? "\u2713" : "!"; color: "white"; font.bold: true }
                    TapHandler { onTapped: root.page.EmailVerify_OnTapped() }
                }
            }
            Row {
                width: parent.width
                spacing: 8
                Field { name: "Phone"; label: qsTr("Phone"); value: root.page.PhoneText; error: root.page.PhoneErrorMessage; width: parent.width - 44 }
                Rectangle {
                    objectName: "PhoneVerify"
                    width: 36; height: 36; radius: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.page.PhoneVerifiedFill
                    Text { anchors.centerIn: parent; text: root.page.PhoneVerified ? "\u2713" : "!"; color: "white"; font.bold: true }
                    TapHandler { onTapped: root.page.PhoneVerify_OnTapped() }
                }
            }

            Heading { text: qsTr("PRIVACY") }
            CheckBox { objectName: "DiscoverableKwazoCheckbox"; text: qsTr("Let people find me by my Kwazo account"); checked: root.page.IsDiscoverableKwazo; onClicked: { checked = Qt.binding(() => root.page.IsDiscoverableKwazo); root.page.Switch_Clicked("DiscoverableKwazo") } }
            CheckBox { objectName: "DiscoverableEmailCheckbox"; text: qsTr("Let people find me by my e-mail address"); checked: root.page.IsDiscoverableEmail; onClicked: { checked = Qt.binding(() => root.page.IsDiscoverableEmail); root.page.Switch_Clicked("DiscoverableEmail") } }
            CheckBox { objectName: "DiscoverablePhoneCheckbox"; text: qsTr("Let people find me by my phone number"); checked: root.page.IsDiscoverablePhone; onClicked: { checked = Qt.binding(() => root.page.IsDiscoverablePhone); root.page.Switch_Clicked("DiscoverablePhone") } }
            ErrorLine { text: root.page.PrivacyErrorMessage }

            Heading { text: qsTr("YOUR CONTENT") }
            CheckBox { objectName: "SensitivePostsCheckBox"; text: qsTr("Mark my posts as sensitive"); checked: root.page.ArePostsSensitive; onClicked: { checked = Qt.binding(() => root.page.ArePostsSensitive); root.page.Switch_Clicked("SensitivePosts") } }
            CheckBox { objectName: "ProtectPostsCheckbox"; text: qsTr("Protect my posts"); checked: root.page.ArePostsProtected; onClicked: { checked = Qt.binding(() => root.page.ArePostsProtected); root.page.Switch_Clicked("PostsProtected") } }
            ErrorLine { text: root.page.YourContentErrorMessage }

            Heading { text: qsTr("CONNECTED ACCOUNTS") }
            Row {
                spacing: 12
                Button { objectName: "ButtonKwazoLogin"; text: "Kwazo"; onClicked: root.page.Button_Click("Kwazo") }
                Text { anchors.verticalCenter: parent.verticalCenter; text: root.page.KwazoLoginDisplay; textFormat: Text.PlainText; color: "white" }
            }
            ErrorLine { text: root.page.KwazoErrorMessage }
            Row {
                spacing: 12
                Button { objectName: "ButtonFacebookLogin"; text: "Facebook"; onClicked: root.page.Button_Click("Facebook") }
                Text { anchors.verticalCenter: parent.verticalCenter; text: root.page.FacebookLoginDisplay; textFormat: Text.PlainText; color: "white" }
            }
            ErrorLine { text: root.page.FacebookErrorMessage }

            Heading { text: qsTr("MORE") }
            Flow {
                width: parent.width
                spacing: 8
                Button { objectName: "ButtonResetPassword"; text: qsTr("Reset Password"); onClicked: root.page.Button_Click("ResetPassword") }
                Button { objectName: "ButtonFindPeople"; text: qsTr("Find people"); onClicked: root.page.Button_Click("FindPeople") }
                Button { objectName: "ButtonInviteFriends"; text: qsTr("Invite friends"); onClicked: root.page.Button_Click("InviteFriends") }
                Button { objectName: "ButtonRules"; text: qsTr("Rules"); onClicked: root.page.Button_Click("Rules") }
                Button { objectName: "ButtonPrivacyPolicy"; text: qsTr("Privacy policy"); onClicked: root.page.Button_Click("PrivacyPolicy") }
                Button { objectName: "ButtonToS"; text: qsTr("Terms of service"); onClicked: root.page.Button_Click("ToS") }
                Button { objectName: "ButtonLegal"; text: qsTr("Legal"); onClicked: root.page.Button_Click("Legal") }
            }
            Button { objectName: "ButtonLogout"; text: qsTr("Sign out"); onClicked: root.page.Button_Click("Logout") }
            Text { text: root.page.Version; color: "#8a8a8a" }
        }
    }
}
