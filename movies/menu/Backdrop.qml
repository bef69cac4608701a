import QtQuick

// The menu's background: a dark gradient with two soft glows.
Item {
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.bgTop }
            GradientStop { position: 1; color: Theme.bgBottom }
        }
    }

    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const c = getContext("2d");
            c.reset();
            const blob = function (x, y, r, color) {
                const g = c.createRadialGradient(x, y, 0, x, y, r);
                g.addColorStop(0, color);
                g.addColorStop(1, "transparent");
                c.fillStyle = g;
                c.fillRect(0, 0, width, height);
            };
            blob(width * 0.1, height * 0.05, Math.max(width, height) * 0.55, Qt.rgba(0.31, 0.70, 1.0, 0.16));
            blob(width * 0.95, height * 1.0, Math.max(width, height) * 0.6, Qt.rgba(0.54, 0.42, 1.0, 0.12));
        }
    }
}
