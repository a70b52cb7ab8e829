pragma Singleton
import QtQuick

// Colour choices the views share. Text and marks on a colour the data picks
// (a profile colour, a channel's, a state's) take black or white, whichever
// stands out more, so they read on every colour a user or the server chooses.
QtObject {
    // Relative luminance (sRGB, as contrast ratios are defined).
    function luminance(c) {
        const ch = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // Black or white, whichever has the higher contrast on `background`.
    function textOn(background) {
        const c = Qt.color(background)
        return contrast(c, Qt.color("black")) > contrast(c, Qt.color("white")) ? "black" : "white"
    }
}
