import QtQuick

// The list: three items on show, pitch pixels apart. It scrolls only when told to (the
// navigator keeps the first item on show), animated for the keys, the wheel and the bar.
Item {
    id: itemList
    property var menu
    property alias model: list.model
    readonly property alias contentY: list.contentY
    readonly property bool scrolling: scrollAnimation.running
    readonly property int pitch: menu.pitch

    function showTop(top, animated) {
        scrollAnimation.stop();
        if (animated) {
            scrollAnimation.to = top * pitch;
            scrollAnimation.start();
        } else {
            list.contentY = top * pitch;
        }
    }

    height: 3 * pitch

    ListView {
        id: list
        objectName: "itemList"
        anchors.fill: parent
        clip: true
        interactive: false
        currentIndex: -1
        delegate: ItemCard {
            menu: itemList.menu
        }

        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: 220
            easing.type: Easing.OutCubic
        }
    }
    MouseArea {
        anchors.fill: list
        acceptedButtons: Qt.NoButton
        onWheel: function (event) { itemList.menu.nav.wheel(event.angleDelta.y); }
    }
}
