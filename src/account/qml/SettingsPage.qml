import QtQuick
import QtQuick.Controls
import Zupo.App

// The account page: profile fields (saved when a box is left), colour,
// verification, privacy and content switches, connected accounts, links and
// sign-out. Every decision is the page's; this view reports input to it.
Item {
    id: root
    required property var page
    objectName: "SettingsPageRoot"

    Rectangle { anchors.fill: parent; color: "#101010" }

    // The style's dark label is lost on the dark page.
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
    // The verification mark beside the e-mail address and phone number: green
    // with a check when verified, red with a warning otherwise.
    component Indicator: Rectangle {
        id: indicator
        property bool verified
        property string fill
        signal tapped()
        x: parent ? parent.width - width : 0
        y: 22
        width: 36; height: 36; radius: 18
        color: indicator.fill
        ZupoIcon {
            anchors.centerIn: parent
            icon: indicator.verified ? "check" : "warning"
            color: Theme.textOn(indicator.color)
        }
        Accessible.role: Accessible.Button
        Accessible.name: indicator.verified ? qsTr("Verified") : qsTr("Not verified")
        activeFocusOnTab: true
        Accessible.onPressAction: indicator.tapped()
        Keys.onReturnPressed: indicator.tapped()
        Keys.onSpacePressed: indicator.tapped()
        TapHandler { onTapped: indicator.tapped() }
    }
    // A profile field: its box, its limit, and its save when left.
    component Field: Column {
        id: field
        required property string name
        required property string label
        property string value
        property int limit: 32767
        property string error
        // What the box shows while it is empty ("NotConnected" for a missing address or number).
        property string placeholder
        width: parent ? parent.width : 0
        spacing: 2
        Text { text: field.label; color: "#cccccc" }
        TextField {
            id: box
            objectName: field.name + "RichEditBox"
            Accessible.name: field.label
            width: parent.width
            text: field.value
            maximumLength: field.limit
            color: "white"
            placeholderText: field.placeholder
            placeholderTextColor: "#8a8a8a"
            background: Rectangle { color: "#262626"; radius: 4; border.color: root.page.SecondaryBrush; border.width: parent.activeFocus ? 1 : 0 }
            onActiveFocusChanged: if (!activeFocus) root.page.SaveField(field.name, text)
            // Leaving the page by a way that keeps the focus here saves as leaving the box would.
            Connections {
                target: root.page
                function onLeavingPage() { if (box.activeFocus) root.page.SaveField(field.name, box.text) }
            }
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
        // Scrolls to the asked-for position once the content is tall enough
        // for it (the sections lay themselves out one after the other); the
        // user's own scrolling ends the wait.
        function restore() {
            const wanted = root.page.RestoreVerticalOffset
            if (wanted < 0 || height <= 0) return
            contentY = Math.max(0, Math.min(wanted, contentHeight - height))
            if (contentHeight - height >= wanted) root.page.RestoreVerticalOffset = -1
        }
        onMovementStarted: root.page.RestoreVerticalOffset = -1
        // The page asks for a scroll position by setting it.
        readonly property real pendingOffset: root.page.RestoreVerticalOffset
        onPendingOffsetChanged: Qt.callLater(restore)

        Column {
            id: column
            x: 20; y: 12
            width: Math.min(scrollViewer.width - 40, 560)
            spacing: 8

            Heading { text: qsTr("PROFILE") }
            Item {
                width: parent.width
                height: 96
                // The round avatar: transparent until its picture opened, then faded in.
                Item {
                    id: avatar
                    objectName: "ProfileAvatar"
                    property var fill: null
                    width: 80; height: 80
                    opacity: 0
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "#333333"
                        RoundImage {
                            anchors.fill: parent
                            asynchronous: true
                            source: avatar.fill ? avatar.fill.Source : ""
                            onStatusChanged: {
                                if (!avatar.fill) return
                                if (status === Image.Ready) avatar.fill.BitmapOnImageOpened()
                                else if (status === Image.Error) avatar.fill.BitmapOnImageFailed()
                            }
                        }
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Edit profile picture")
                    activeFocusOnTab: true
                    Accessible.onPressAction: root.page.EditAvatar_Tapped()
                    Keys.onReturnPressed: root.page.EditAvatar_Tapped()
                    Keys.onSpacePressed: root.page.EditAvatar_Tapped()
                    TapHandler { onTapped: root.page.EditAvatar_Tapped() }
                    // The record shown changed: the page decides whether the picture loads again.
                    readonly property var user: root.page.User
                    onUserChanged: root.page.UserAvatar_DataContextChanged(avatar)
                    Component.onCompleted: root.page.UserAvatar_DataContextChanged(avatar)
                }
                Button {
                    objectName: "EditAvatarButton"
                    anchors.left: avatar.right; anchors.leftMargin: 16
                    anchors.verticalCenter: avatar.verticalCenter
                    text: qsTr("Edit")
                    onClicked: root.page.EditAvatar_Tapped()
                }
            }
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
                        color: root.page.SwatchBrush(modelData)
                        border.color: "white"
                        border.width: flags[index] ? 3 : 0
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: qsTr("Profile colour %1").arg(index + 1)
                        activeFocusOnTab: true
                        Accessible.onPressAction: root.page.Swatch_Tapped(modelData)
                        Keys.onReturnPressed: root.page.Swatch_Tapped(modelData)
                        Keys.onSpacePressed: root.page.Swatch_Tapped(modelData)
                        TapHandler { onTapped: root.page.Swatch_Tapped(parent.modelData) }
                    }
                }
            }
            ErrorLine { text: root.page.ProfileColorErrorMessage }

            Heading { text: qsTr("ACCOUNT") }
            Item {
                width: parent.width
                height: emailField.height
                Field { id: emailField; name: "Email"; label: qsTr("E-mail"); value: root.page.EmailText; placeholder: root.page.Email; error: root.page.EmailErrorMessage; width: parent.width - 44 }
                Indicator { objectName: "EmailVerify"; fill: root.page.EmailVerifiedFill; verified: root.page.EmailVerified; onTapped: root.page.EmailVerify_OnTapped() }
            }
            Item {
                width: parent.width
                height: phoneField.height
                Field { id: phoneField; name: "Phone"; label: qsTr("Phone"); value: root.page.PhoneText; placeholder: root.page.Phone; error: root.page.PhoneErrorMessage; width: parent.width - 44 }
                Indicator { objectName: "PhoneVerify"; fill: root.page.PhoneVerifiedFill; verified: root.page.PhoneVerified; onTapped: root.page.PhoneVerify_OnTapped() }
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
                Text { objectName: "KwazoLoginDisplay"; anchors.verticalCenter: parent.verticalCenter; text: root.page.KwazoLoginDisplay; textFormat: Text.PlainText; color: "white" }
            }
            ErrorLine { objectName: "KwazoErrorLine"; text: root.page.KwazoErrorMessage }
            Row {
                spacing: 12
                Button { objectName: "ButtonFacebookLogin"; text: "Facebook"; onClicked: root.page.Button_Click("Facebook") }
                Text { objectName: "FacebookLoginDisplay"; anchors.verticalCenter: parent.verticalCenter; text: root.page.FacebookLoginDisplay; textFormat: Text.PlainText; color: "white" }
            }
            ErrorLine { objectName: "FacebookErrorLine"; text: root.page.FacebookErrorMessage }

            Heading { text: qsTr("MORE") }
            Flow {
                width: parent.width
                spacing: 8
                Button { objectName: "ButtonResetPassword"; text: root.page.ResetPassword; onClicked: root.page.Button_Click("ResetPassword") }
                Button { objectName: "ButtonFindPeople"; text: root.page.FindPeople; onClicked: root.page.Button_Click("FindPeople") }
                Button { objectName: "ButtonInviteFriends"; text: root.page.InviteFriends; onClicked: root.page.Button_Click("InviteFriends") }
                Button { objectName: "ButtonRules"; text: root.page.Rules; onClicked: root.page.Button_Click("Rules") }
                Button { objectName: "ButtonPrivacyPolicy"; text: root.page.PrivacyPolicy; onClicked: root.page.Button_Click("PrivacyPolicy") }
                Button { objectName: "ButtonToS"; text: root.page.TermsOfService; onClicked: root.page.Button_Click("ToS") }
                Button { objectName: "ButtonLegal"; text: root.page.Legal; onClicked: root.page.Button_Click("Legal") }
            }
            Button { objectName: "ButtonLogout"; text: root.page.Logout; onClicked: root.page.Button_Click("Logout") }
            Text { text: root.page.Version; color: "#8a8a8a" }
        }
    }
}
