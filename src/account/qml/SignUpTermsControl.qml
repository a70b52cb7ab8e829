import QtQuick

// The terms under the sign-up form.
Text {
    required property var page
    objectName: "SignUpTermsControl"
    text: page.Text("SignUpTerms")
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: "#9a9a9a"
    font.pixelSize: 12
}
