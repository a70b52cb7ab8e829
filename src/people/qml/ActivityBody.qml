import QtQuick

// An activity's text: escaped runs with user and tag links, then the time.
Text {
    id: body
    objectName: "RichBody"
    required property var row
    wrapMode: Text.Wrap
    maximumLineCount: 3
    elide: Text.ElideRight
    textFormat: Text.StyledText
    text: row ? row.RichBodyText : ""
    color: "white"
    linkColor: "#00BF8F"
    font.pixelSize: 14
    onLinkActivated: function(link) { body.row.BodyLinkActivated(link) }
}
