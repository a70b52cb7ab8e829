import QtQuick
import QtQuick.Controls

// A caption page's caption box: the page's caption editor (ZupoTextEditBox)
// with its mention and tag suggestions and the counter of its 140
// characters. A released Enter is the page's (CaptionKeyReleased) unless it
// picked a suggestion. Shared by the details, edit-caption and share pages.
CaptionEditBox {
    id: box
    required property var page
    editor: box.page.ZupoTextEditBox
    implicitHeight: 120
    counterName: "CharsDisplay"
    suggestionsMaxHeight: box.page.AutoCompleteHeight > 0 ? box.page.AutoCompleteHeight : 240
    placeholderText: qsTr("Write a caption")
    keyReleased: (key) => box.page.CaptionKeyReleased(key)
}
