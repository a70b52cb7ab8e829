import QtQuick
import QtQuick.Window

Window {
    id: window
    width: 1024
    height: 720
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: "Zupo"
    color: "#101010"
}
