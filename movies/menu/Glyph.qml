import QtQuick

// A line icon drawn on a 24-unit grid, painted at the size it is shown at.
Item {
    id: glyph
    property string name
    property color color: "#eef3fb"
    property real lineWidth: 2
    property real pixelScale: 1
    width: 20
    height: 20
    onNameChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        readonly property real k: Math.max(1, glyph.pixelScale)
        width: Math.ceil(glyph.width * k)
        height: Math.ceil(glyph.height * k)
        scale: 1 / k
        transformOrigin: Item.TopLeft
        antialiasing: true
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const c = getContext("2d");
            c.reset();
            c.scale(width / 24, height / 24);
            c.strokeStyle = glyph.color;
            c.fillStyle = glyph.color;
            c.lineWidth = glyph.lineWidth;
            c.lineCap = "round";
            c.lineJoin = "round";
            const line = function (pts) {
                c.beginPath();
                c.moveTo(pts[0], pts[1]);
                for (let p = 2; p < pts.length; p += 2)
                    c.lineTo(pts[p], pts[p + 1]);
                c.stroke();
            };
            switch (glyph.name) {
            case "star": {
                c.beginPath();
                for (let p = 0; p < 10; p++) {
                    const r = p % 2 === 0 ? 10 : 4.2;
                    const a = -Math.PI / 2 + p * Math.PI / 5;
                    const x = 12 + r * Math.cos(a), y = 12.8 + r * Math.sin(a);
                    if (p === 0) c.moveTo(x, y); else c.lineTo(x, y);
                }
                c.closePath();
                c.fill();
                break;
            }
            case "globe":
                c.beginPath(); c.arc(12, 12, 9, 0, Math.PI * 2); c.stroke();
                c.beginPath(); c.ellipse(8, 3, 8, 18); c.stroke();
                line([3, 12, 21, 12]);
                line([4.5, 7.5, 19.5, 7.5]);
                line([4.5, 16.5, 19.5, 16.5]);
                break;
            case "tv":
                c.beginPath(); c.roundedRect(3, 7, 18, 12, 2.5, 2.5); c.stroke();
                line([8.5, 3, 12, 7, 15.5, 3]);
                line([9, 21.5, 15, 21.5]);
                break;
            case "disk":
                c.beginPath(); c.roundedRect(3, 6, 18, 12, 2.5, 2.5); c.stroke();
                line([3.5, 13, 20.5, 13]);
                c.beginPath(); c.arc(16.5, 15.5, 1.1, 0, Math.PI * 2); c.fill();
                break;
            case "gear":
                c.beginPath(); c.arc(12, 12, 6.2, 0, Math.PI * 2); c.stroke();
                c.beginPath(); c.arc(12, 12, 2.2, 0, Math.PI * 2); c.stroke();
                c.lineWidth = glyph.lineWidth * 1.4;
                for (let t = 0; t < 8; t++) {
                    const a = t * Math.PI / 4;
                    line([12 + 7.2 * Math.cos(a), 12 + 7.2 * Math.sin(a), 12 + 9.6 * Math.cos(a), 12 + 9.6 * Math.sin(a)]);
                }
                break;
            case "back":
                line([19, 12, 5, 12]);
                line([11, 6, 5, 12, 11, 18]);
                break;
            case "home":
                line([3.5, 11.5, 12, 4, 20.5, 11.5]);
                line([6, 10, 6, 20, 18, 20, 18, 10]);
                line([10, 20, 10, 14.5, 14, 14.5, 14, 20]);
                break;
            case "download":
                line([12, 3.5, 12, 15]);
                line([7, 10, 12, 15, 17, 10]);
                line([5, 19.5, 19, 19.5]);
                break;
            case "trash":
                line([4.5, 7, 19.5, 7]);
                line([9.5, 7, 9.5, 4.5, 14.5, 4.5, 14.5, 7]);
                line([6.5, 7, 7.5, 20, 16.5, 20, 17.5, 7]);
                line([10.2, 10.5, 10.5, 16.5]);
                line([13.8, 10.5, 13.5, 16.5]);
                break;
            case "plus":
                line([12, 5, 12, 19]);
                line([5, 12, 19, 12]);
                break;
            case "folder":
                line([3, 18.5, 3, 6, 9, 6, 11, 8.5, 21, 8.5, 21, 18.5, 3, 18.5]);
                break;
            case "play":
                c.beginPath(); c.moveTo(8, 5); c.lineTo(19, 12); c.lineTo(8, 19); c.closePath(); c.fill();
                break;
            case "flag":
                line([6, 21, 6, 4]);
                line([6, 4.5, 17.5, 4.5, 14.5, 8.8, 17.5, 13, 6, 13]);
                break;
            case "chevron":
                line([9, 5.5, 15.5, 12, 9, 18.5]);
                break;
            case "alert":
                c.beginPath(); c.arc(12, 12, 9.5, 0, Math.PI * 2); c.stroke();
                line([12, 7, 12, 13]);
                c.beginPath(); c.arc(12, 16.6, 1.2, 0, Math.PI * 2); c.fill();
                break;
            case "rss":
                c.beginPath(); c.arc(6, 18, 1.8, 0, Math.PI * 2); c.fill();
                c.beginPath(); c.arc(5, 19, 7.5, -Math.PI / 2, 0); c.stroke();
                c.beginPath(); c.arc(5, 19, 13, -Math.PI / 2, 0); c.stroke();
                break;
            case "list":
                line([9, 7, 20, 7]);
                line([9, 12, 20, 12]);
                line([9, 17, 20, 17]);
                c.beginPath(); c.arc(4.8, 7, 1.3, 0, Math.PI * 2); c.arc(4.8, 12, 1.3, 0, Math.PI * 2); c.fill();
                c.beginPath(); c.arc(4.8, 17, 1.3, 0, Math.PI * 2); c.fill();
                break;
            }
        }
    }
}
