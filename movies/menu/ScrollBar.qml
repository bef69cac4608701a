import QtQuick

// The list's scroll bar: a press above or below the thumb pages, dragging the thumb
// scrolls, the wheel works over it too.
Item {
    id: scrollBar
    property var menu
    property real contentY: 0
    readonly property int count: menu.nav.count
    readonly property int pitch: menu.pitch
    readonly property real span: Math.max(1, (count - 3) * pitch)

    width: 8
    height: 3 * pitch - 6

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "#1a2233"
    }
    Rectangle {
        id: thumb
        width: parent.width
        radius: 4
        height: Math.max(22, parent.height * 3 / Math.max(3, scrollBar.count))
        y: (parent.height - height) * Math.max(0, Math.min(1, scrollBar.contentY / scrollBar.span))
        color: barArea.pressed || barArea.containsMouse ? "#6cc4ff" : "#3a6ea8"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    MouseArea {
        id: barArea
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        property real grab: -1
        onPressed: function (mouse) {
            const y = mouse.y - 4;
            const nav = scrollBar.menu.nav;
            if (y < thumb.y)
                nav.scrollTo(nav.topIndex - 3);
            else if (y > thumb.y + thumb.height)
                nav.scrollTo(nav.topIndex + 3);
            else
                grab = y - thumb.y;
        }
        onReleased: grab = -1
        onPositionChanged: function (mouse) {
            if (grab < 0 || !pressed)
                return;
            const room = Math.max(1, scrollBar.height - thumb.height);
            const ratio = Math.max(0, Math.min(1, (mouse.y - 4 - grab) / room));
            scrollBar.menu.nav.scrollTo(Math.round(ratio * (scrollBar.count - 3)));
        }
        onWheel: function (event) { scrollBar.menu.nav.wheel(event.angleDelta.y); }
    }
}
