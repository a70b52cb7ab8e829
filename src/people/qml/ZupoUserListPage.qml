import QtQuick
import QtQuick.Controls

// The likers, re-posters or users of one activity, under the page's title.
Rectangle {
    id: root
    required property var page
    color: "#101010"

    Text {
        id: title
        objectName: "PageTitle"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        text: root.page.PageTitle
        color: "white"
        font.pixelSize: 20
        font.bold: true
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    ZupoUserListControl {
        objectName: "UserListing"
        anchors { left: parent.left; right: parent.right; top: title.bottom; topMargin: 12; bottom: parent.bottom }
        control: root.page.UserListing
        visible: !root.page.HasError
        showsErrors: true
    }
    MessageHost {
        objectName: "PageError"
        anchors.fill: parent
        template: root.page.HasError ? root.page.PageErrorTemplate : ""
        retryable: true
        onRetry: root.page.Retry_Click()
    }
    BusyIndicator {
        objectName: "PageBusyRing"
        anchors.centerIn: parent
        running: root.page.IsLoadingContentGridShowing
        visible: running
    }
}
