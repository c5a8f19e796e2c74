// Draws the main window's icons and pictures once; the PNGs are committed.
// Build and run from the source root:
//   g++ -std=c++17 -fPIC resources/src/draw_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o
//   /tmp/draw_icons QT_QPA_PLATFORM=offscreen /tmp/draw_icons resources
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {
const QColor kBlue(0, 51, 153);
const QColor kLight(207, 213, 231);
const QColor kGreen(76, 160, 82);
const QColor kRed(200, 40, 40);

// Renders one picture into a transparent ARGB image of w by h pixels with antialiasing, then
// writes it under root. The scale passed to draw is the shorter side over 32: 1.0 for the 32-pixel
// icons, 0.6875 for the 22-pixel ones, 1.25 for the 191-by-40 logo and 3.75 for the 400-by-120
// picture.
void save(const QString &root, const QString &path, int w, int h,
          const std::function<void(QPainter &, qreal)> &draw, const char *format = "PNG")
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A QImage made from a size holds uninitialized data, so without this fill the pixels left
    // undrawn around the shapes would not be transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, qMin(w, h) / 32.0);
    // The painter is ended before saving so that everything drawn is in the image when it is
    // written.
    p.end();
    const QString file = root + "/" + path;
    // mkpath makes every missing folder on the way to the file, such as
    // root/windows/sub_win_3d_view, and is harmless when they already exist.
    QDir().mkpath(QFileInfo(file).path());
    img.save(file, format);
}

// Most strokes here use this pen, so line ends and the bends of polylines such as the ticks and
// chevrons come out round. The tree branch pictures use a plain QPen instead.
QPen pen(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Six legs between two plates: the program's own hexapod mark.
void hexapod(QPainter &p, QRectF r, const QColor &c)
{
    // Every measure follows r. The pen is a sixteenth of the width, the top plate spans the middle
    // 60% and the base plate the full width, and each plate is 12% of the height. For r = (5, 6,
    // 22, 18) the pen is 1.375 pixels wide and the top plate runs from x 9.4 to 22.6.
    const qreal w = r.width(), h = r.height();
    p.setPen(pen(c, w / 16));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.12), 2, 2);
    p.drawRoundedRect(QRectF(r.left(), r.bottom() - h * 0.12, w, h * 0.12), 2, 2);
    // Each of the three pairs of legs starts just under the top plate at 25%, 50% or 75% of the
    // width. The pairs splay down to feet beginning at 8%, 50% and 92%, and the two feet of a pair
    // are 8% apart. With width 22 and left 5, the first pair starts at x 10.5 and lands at x 6.76
    // and 8.52.
    for (int i = 0; i < 3; ++i) {
        const qreal top = r.left() + w * (0.25 + 0.25 * i);
        p.drawLine(QPointF(top, r.top() + h * 0.1),
                   QPointF(r.left() + w * (0.08 + 0.42 * i), r.bottom() - h * 0.1));
        p.drawLine(QPointF(top, r.top() + h * 0.1),
                   QPointF(r.left() + w * (0.08 + 0.42 * i) + w * 0.08, r.bottom() - h * 0.1));
    }
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The first argument names the folder to write into; without it the files go to a relative
    // resources folder, so the tool is run from the source root.
    const QString root = argc > 1 ? argv[1] : "resources";
    const QString v = "windows/sub_win_3d_view/";

    save(root, v + "load_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.setBrush(kLight);
        // A trapezoid weight, 12 pixels wide at the top and 20 at the base, with a ring above it
        // and a label centred on its body.
        p.drawPolygon(
            QPolygonF({QPointF(6, 28), QPointF(26, 28), QPointF(22, 12), QPointF(10, 12)}));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(12, 3, 8, 8));
        QFont f("DejaVu Sans", 7, QFont::Bold);
        p.setFont(f);
        p.drawText(QRectF(6, 13, 20, 15), Qt::AlignCenter, "kg");
    });
    save(root, v + "mounting_32px.png", 32, 32, [](QPainter &p, qreal) {
        hexapod(p, QRectF(5, 6, 22, 18), kBlue);
        p.setPen(pen(Qt::black, 2));
        // A ground line under the hexapod, hatched by six strokes at x 4, 9, 14, 19, 24 and 29.
        // Each stroke slants 3 pixels left down to the bottom edge.
        p.drawLine(2, 29, 30, 29);
        for (int x = 4; x < 30; x += 5)
            p.drawLine(x, 29, x - 3, 32);
    });
    save(root, v + "Coordinate_System_32px.png", 32, 32, [](QPainter &p, qreal) {
        // Three axes leave one origin and each ends in a dot of its colour: red to the right, blue
        // straight up and green up to the right.
        const QPointF o(9, 23);
        auto axis = [&](QPointF to, const QColor &c) {
            p.setPen(pen(c, 2.5));
            p.drawLine(o, to);
            p.setBrush(c);
            p.drawEllipse(to, 2.2, 2.2);
        };
        axis(QPointF(29, 23), kRed);
        axis(QPointF(9, 3), kBlue);
        axis(QPointF(21, 12), kGreen);
    });
    save(root, v + "Inspection_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 18, 24));
        // Three text lines at y 9, 14 and 19 on a sheet, with a magnifier drawn over its lower
        // right.
        for (int y = 9; y < 24; y += 5)
            p.drawLine(8, y, 17, y);
        p.setPen(pen(Qt::black, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(15, 14, 10, 10));
        p.drawLine(QPointF(23.5, 22.5), QPointF(29, 28));
    });
    save(root, v + "View Details_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        // Four rows at y 6, 13, 20 and 27, each a square bullet followed by a line.
        for (int i = 0; i < 4; ++i) {
            const qreal y = 6 + i * 7;
            p.setBrush(kBlue);
            p.drawRect(QRectF(3, y - 2, 4, 4));
            p.drawLine(QPointF(11, y), QPointF(29, y));
        }
    });
    save(root, v + "Accounting_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.drawLine(4, 28, 28, 28);
        p.setBrush(kLight);
        p.drawRect(QRectF(6, 16, 5, 12));
        p.drawRect(QRectF(14, 8, 5, 20));
        p.drawRect(QRectF(22, 12, 5, 16));
    });
    save(root, v + "Study_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 20, 26));
        // Four text lines at y 10, 15, 20 and 25, then a red stroke across the sheet's right side.
        for (int y = 10; y < 26; y += 5)
            p.drawLine(10, y, 22, y);
        p.setPen(pen(kRed, 3));
        p.drawLine(QPointF(29, 5), QPointF(18, 22));
    });
    save(root, v + "Ok_22px.png", 22, 22, [](QPainter &p, qreal) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(1, 1, 20, 20));
        p.setPen(pen(Qt::white, 2.5));
        p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(9.5, 15), QPointF(16, 7)}));
    });
    save(root, v + "Cancel_22px.png", 22, 22, [](QPainter &p, qreal) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(1, 1, 20, 20));
        p.setPen(pen(Qt::white, 2.5));
        p.drawLine(QPointF(7, 7), QPointF(15, 15));
        p.drawLine(QPointF(15, 7), QPointF(7, 15));
    });
    save(root, v + "Clear_Formatting_22px.png", 22, 22, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.drawLine(QPointF(5, 4), QPointF(17, 4));
        p.drawLine(QPointF(11, 4), QPointF(8, 18));
        p.setPen(pen(kRed, 2));
        p.drawLine(QPointF(13, 13), QPointF(20, 20));
        p.drawLine(QPointF(20, 13), QPointF(13, 20));
    });
    save(root, v + "One_To_Many_22px.png", 22, 22, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(4, 11), 2.5, 2.5);
        // One dot on the left fans out to three dots at y 4, 11 and 18.
        for (int y : {4, 11, 18}) {
            p.drawLine(QPointF(6, 11), QPointF(16, y));
            p.drawEllipse(QPointF(18, y), 2, 2);
        }
    });
    save(root, v + "Double_Down_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 3));
        p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(16, 15), QPointF(24, 7)}));
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(16, 25), QPointF(24, 17)}));
    });

    // Its twin: the advanced frames shown, the button folds them up.
    save(root, v + "Double_Up_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 3));
        p.drawPolyline(QPolygonF({QPointF(8, 15), QPointF(16, 7), QPointF(24, 15)}));
        p.drawPolyline(QPolygonF({QPointF(8, 25), QPointF(16, 17), QPointF(24, 25)}));
    });

    // The value-input dialog's picture: a form on a clipboard, one line ticked.
    save(root, "windows/sub_win_advancedstate/Survey_32px.png", 32, 32, [](QPainter &p, qreal) {
        p.setPen(pen(kBlue, 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 4, 22, 26), 2, 2);
        p.setBrush(kLight);
        p.drawRoundedRect(QRectF(11, 2, 10, 5), 1.5, 1.5);
        // Three rows at y 13, 19 and 25, each a hollow box and a line. The green tick drawn after
        // the loop sits over the first box, which spans x 9 to 13 and y 11 to 15.
        for (int y : {13, 19, 25}) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(9, y - 2, 4, 4));
            p.drawLine(QPointF(16, y), QPointF(23, y));
        }
        p.setPen(pen(kGreen, 2));
        p.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(11, 14.5), QPointF(14.5, 9.5)}));
    });

    // Product mark, logo and the About picture.
    QImage mark(32, 32, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    {
        // The mark is painted here rather than through save() because it is written in ICO format,
        // so its folder is also made by hand. The inner scope destroys the painter before the
        // image is saved.
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
        hexapod(p, QRectF(5, 6, 22, 20), Qt::white);
    }
    QDir().mkpath(root + "/corvane");
    mark.save(root + "/corvane/Taloryn.ico", "ICO");
    save(root, "corvane/logo_40x191.png", 191, 40, [](QPainter &p, qreal) {
        hexapod(p, QRectF(4, 6, 32, 28), kBlue);
        QFont f("DejaVu Sans", 17, QFont::Bold);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(44, 0, 147, 40), Qt::AlignVCenter | Qt::AlignLeft, "Corvane");
    });
    save(root, "corvane/Taloryn_about.png", 400, 120, [](QPainter &p, qreal) {
        // The gradient runs horizontally across the full 400-pixel width, from the shared blue to
        // a lighter blue.
        QLinearGradient g(0, 0, 400, 0);
        g.setColorAt(0, kBlue);
        g.setColorAt(1, QColor(90, 130, 200));
        p.fillRect(QRectF(0, 0, 400, 120), g);
        hexapod(p, QRectF(20, 22, 80, 76), Qt::white);
        QFont f("DejaVu Sans", 30, QFont::Bold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(120, 0, 280, 120), Qt::AlignVCenter | Qt::AlignLeft, "Taloryn");
    });

    // Tree branches of the parameter editor's tree view.
    const QString t = "windows/cl_qdialog_VQM/";
    // The grey is shared by the five branch pictures, which capture it by reference. Their 1-pixel
    // pens sit at 7.5 so that each line covers exactly one pixel column or row instead of being
    // smeared over two.
    const QColor grey(128, 128, 128);
    save(root, t + "stylesheet-vline.png", 16, 16, [&](QPainter &p, qreal) {
        p.setPen(QPen(grey, 1));
        p.drawLine(QPointF(7.5, 0), QPointF(7.5, 16));
    });
    save(root, t + "branch-more.png", 16, 16, [&](QPainter &p, qreal) {
        p.setPen(QPen(grey, 1));
        p.drawLine(QPointF(7.5, 0), QPointF(7.5, 16));
        p.drawLine(QPointF(7.5, 7.5), QPointF(16, 7.5));
    });
    // The end branch stops its vertical line at the middle, giving an L for a last child, while
    // the more branch carries it on down to form a T.
    save(root, t + "branch-end.png", 16, 16, [&](QPainter &p, qreal) {
        p.setPen(QPen(grey, 1));
        p.drawLine(QPointF(7.5, 0), QPointF(7.5, 7.5));
        p.drawLine(QPointF(7.5, 7.5), QPointF(16, 7.5));
    });
    // The closed arrow points right and the open one points down, each a filled grey triangle with
    // no outline.
    save(root, t + "branch-closed.png", 16, 16, [&](QPainter &p, qreal) {
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(12, 8), QPointF(5, 13)}));
    });
    save(root, t + "branch-open.png", 16, 16, [&](QPainter &p, qreal) {
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)}));
    });
    return 0;
}
