import QtQuick

// Where the list would be while it loads, when it failed (with the way back and a retry)
// and when there is nothing to list.
Item {
    id: stateView
    property string view
    property string screen
    property string loadingNote
    property string message
    property string detail
    property real pixelScale: 1
    signal backClicked
    signal retryClicked

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#111827"
        opacity: 0.55
        border.width: 1
        border.color: "#1f2a3d"
    }

    Column {
        visible: stateView.view === "loading"
        anchors.centerIn: parent
        spacing: 12
        Item {
            id: spinner
            objectName: "loadingIndicator"
            width: 34
            height: 34
            anchors.horizontalCenter: parent.horizontalCenter
            SequentialAnimation on opacity {
                running: stateView.view === "loading"
                PropertyAction { value: 0 }
                PauseAnimation { duration: 120 }
                NumberAnimation { to: 1; duration: 200 }
            }
            Canvas {
                id: spinnerArc
                readonly property real k: Math.max(1, stateView.pixelScale)
                width: Math.ceil(34 * k)
                height: Math.ceil(34 * k)
                scale: 1 / k
                transformOrigin: Item.TopLeft
                onWidthChanged: requestPaint()
                onPaint: {
                    const c = getContext("2d");
                    c.reset();
                    c.scale(width / 34, height / 34);
                    c.lineWidth = 3.5;
                    c.lineCap = "round";
                    c.strokeStyle = "#22304a";
                    c.beginPath(); c.arc(17, 17, 13, 0, Math.PI * 2); c.stroke();
                    c.strokeStyle = "#4fb3ff";
                    c.beginPath(); c.arc(17, 17, 13, -Math.PI / 2, Math.PI * 0.75); c.stroke();
                }
            }
            RotationAnimation on rotation {
                running: stateView.view === "loading"
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 900
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Loading\u2026"
            font.pixelSize: 14
            font.bold: true
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: stateView.loadingNote
            font.pixelSize: 11
            color: Theme.text2
        }
    }

    Column {
        visible: stateView.view === "error" || stateView.view === "nodata"
        anchors.centerIn: parent
        width: 420
        spacing: 8
        Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30
            name: stateView.view === "error" ? "alert" : (stateView.screen === "local" ? "disk" : (stateView.screen === "usertv" ? "tv" : "list"))
            color: stateView.view === "error" ? Theme.danger : Theme.text3
            pixelScale: stateView.pixelScale
        }
        Label {
            objectName: "stateMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: stateView.message
            font.pixelSize: 15
            font.bold: true
        }
        Label {
            objectName: "stateDetail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: stateView.detail
            font.pixelSize: 11
            color: Theme.text2
            wrapMode: Text.WordWrap
            maximumLineCount: 2
        }
        Row {
            visible: stateView.view === "error"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            topPadding: 4
            TextButton {
                objectName: "errorBack"
                label: "Back"
                icon: "back"
                pixelScale: stateView.pixelScale
                onActivated: stateView.backClicked()
            }
            TextButton {
                objectName: "retryButton"
                label: "Try again"
                primary: true
                pixelScale: stateView.pixelScale
                onActivated: stateView.retryClicked()
            }
        }
    }
}
