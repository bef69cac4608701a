pragma Singleton
import QtQuick

// The menu's colours and font.
QtObject {
    readonly property color bgTop: "#161d2b"
    readonly property color bgBottom: "#0a0e16"
    readonly property color card: "#172030"
    readonly property color cardHover: "#1d2a3f"
    readonly property color cardSelected: "#21324f"
    readonly property color line: "#243049"
    readonly property color accent: "#4fb3ff"
    readonly property color accentDeep: "#2f7fe0"
    readonly property color violet: "#8a6cff"
    readonly property color danger: "#ff6b6b"
    readonly property color good: "#5ee2a0"
    readonly property color gold: "#ffc857"
    readonly property color text: "#eef3fb"
    readonly property color text2: "#9aa7bd"
    readonly property color text3: "#5f6c82"
    readonly property string font: "DejaVu Sans"
}
