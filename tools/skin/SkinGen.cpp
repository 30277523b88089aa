// kestrova-skingen: draws the main window's skin pictures from the layout table and the icons of
// an installed icon theme, and writes them as JPEG files with a Qt resource list.
//
//   kestrova-skingen --out DIR --icons THEME_SCALABLE_DIR
//
// Every size and position comes from mainwindow/Layouts.h, so artwork and controls cannot drift
// apart. Each background is drawn at its own layout's size.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "mainwindow/GraphLayout.h"
#include "mainwindow/Layouts.h"
#include "platform/Jpeg.h"

using namespace kestrova::mainwindow;

namespace {

// Draws each picture into an in-memory QImage and passes it to one Output object, which saves it
// and remembers its name. The drawing functions read their geometry from the shared layout tables,
// while Icons turns theme symbols into coloured glyphs. main runs the backgrounds, the button
// pairs, the title, the bars and the knobs in turn, and writes the resource list last because it
// holds just the names recorded by then. A missing icon or a failed write is thrown as an
// exception, which main turns into exit status 1.
constexpr int Quality = 92;

// The palette: a dark instrument panel with cream symbols and an amber accent.
const QColor Panel(0x1d, 0x22, 0x29);
const QColor PanelDeep(0x11, 0x14, 0x18);
const QColor Tile(0x2a, 0x31, 0x3b);
const QColor TileLight(0x3a, 0x43, 0x50);
const QColor Edge(0x4c, 0x57, 0x66);
const QColor Cream(255, 251, 240);
const QColor Accent(0xf2, 0xa3, 0x1b);
const QColor Groove(0x0a, 0x0c, 0x0f);

// Holds just the theme's root folder. Each draw finds and parses the SVG anew, so a missing or
// broken icon surfaces at the first picture that needs it.
class Icons {
public:
    explicit Icons(QString root) : root_(std::move(root)) {}

    // The symbolic icon of that name from any context folder of the theme.
    QString path(const QString& name) const {
        // The order matters: the first folder holding the name wins, so an icon present in both
        // actions and status is taken from actions.
        for (const char* context : {"actions", "status", "devices", "places", "mimetypes", "apps",
                                    "categories", "emblems", "ui", "legacy"}) {
            const QString candidate = root_ + "/" + context + "/" + name + ".svg";
            if (QFile::exists(candidate)) return candidate;
        }
        throw std::runtime_error("icon not found: " + name.toStdString());
    }

    // Draws the icon into the square, recoloured (symbolic icons are one-colour shapes).
    void draw(QPainter& painter, const QString& name, const QRectF& square,
              const QColor& colour) const {
        QSvgRenderer renderer(path(name));
        if (!renderer.isValid()) throw std::runtime_error("bad icon: " + name.toStdString());
        // Whole pixels, because the glyph is later drawn unscaled: a square 24.6 wide gives a
        // 25-pixel glyph. The floor of 1 keeps a tiny square from producing a null image.
        const int side = qMax(1, qRound(square.width()));
        // The glyph needs its own transparent image. Recolouring relies on the alpha already
        // there, and on the opaque target it would fill the whole square with the colour.
        QImage glyph(side, side, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the finished glyph is drawn onto the
            // target.
            QPainter p(&glyph);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(0, 0, side, side));
            // SourceIn keeps the alpha of what is already drawn and replaces its colour, so
            // smoothed edges survive: a half-covered pixel becomes the new colour at half
            // strength.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(glyph.rect(), colour);
        }
        painter.drawImage(square.topLeft(), glyph);
    }

private:
    QString root_;
};

// entry is the index of the rectangle's first number in the record. The result is a QRectF, whose
// right() is left plus width, not one less as with QRect; the gap and group sums below depend on
// that.
QRectF RectAt(const LayoutRecord& r, int entry) {
    const LayoutRect x = LayoutRectAt(r, entry);
    return QRectF(x.Left, x.Top, x.Width, x.Height);
}

void FillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& top,
                 const QColor& bottom, const QColor& edge) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline exactly on the outermost pixels. For a
    // rectangle from 0 to 20 the path runs from 0.5 to 19.5 and the stroke covers 0 to 1 and 19 to
    // 20; without it the line would blur over two rows and spill outside.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, gradient);
    p.setPen(QPen(edge, 1));
    // drawPath also fills with the painter's current brush. The callers leave that at its default
    // of none; a brush set beforehand would paint over the gradient.
    p.drawPath(path);
}

QFont Font(double pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, so the text does not change with the screen's resolution setting. The floor
    // of 6 also keeps zero or negative sizes away from setPixelSize.
    font.setPixelSize(qMax(6, qRound(pixels)));
    font.setBold(bold);
    return font;
}

// The icon column's ten icons, by Tag.
const std::array<const char*, layout::IconCount> IconNames = {
    "x-office-spreadsheet-symbolic",  // report
    "view-dual-symbolic",             // two or four cameras
    "dialog-password-symbolic",       // password
    "camera-photo-symbolic",          // still image
    "document-print-symbolic",        // print
    "emblem-system-symbolic",         // viewer settings
    "edit-find-symbolic",             // search
    "document-save-symbolic",         // copy files
    "edit-delete-symbolic",           // delete files
    "folder-open-symbolic"};          // open folder

// Paints from back to front: the transport panel must come before the groove and the wells that
// lie on it, or it would cover them.
QImage Background(const LayoutRecord& r, const Icons& icons) {
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    // Scales decoration only, such as margins, radii and line widths; the controls' positions come
    // from the record unscaled. A client width of 720 gives 0.5, so a radius of 6 becomes 3.
    const double scale = width / 1440.0;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient base(0, 0, 0, height);
    base.setColorAt(0, Panel);
    base.setColorAt(1, PanelDeep);
    p.fillRect(image.rect(), base);

    // The docked forms' panels: black wells with a thin frame.
    for (const int panel :
         {layout::PanelVideo, layout::PanelMap, layout::PanelList, layout::PanelGraph}) {
        const QRectF rect = RectAt(r, panel);
        p.fillRect(rect, Qt::black);
        p.setPen(QPen(Edge, 1));
        // Moved outwards by half a pixel so that the frame lies on the ring just outside the
        // panel, where a form filling the panel does not hide it. For a panel starting at 10 the
        // line covers 9 to 10.
        p.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
    }

    // The icon column: one tile per icon, the symbol in the left part clear of the caption.
    for (int k = 0; k < layout::IconCount; ++k) {
        // Each cell takes four consecutive entries, so icon 2 starts at IconCells + 8.
        const QRectF cell = RectAt(r, layout::IconCells + 4 * k);
        const QRectF tile = cell.adjusted(3 * scale, 2 * scale, -3 * scale, -2 * scale);
        FillRounded(p, tile, 6 * scale, TileLight, Tile, Edge);
        // Cut to a whole pixel. At scale 1 a cell 100 wide and 40 high gives 38; the symbol is
        // then the smaller of 28 and 20, so 20, and starts (38 - 20) / 2 + 2 = 11 pixels from the
        // cell's left edge.
        const double captionLeft = static_cast<int>(0.3893 * cell.width());
        const double side = qMin(captionLeft - 10 * scale, cell.height() * 0.5);
        const QRectF square(cell.left() + (captionLeft - side) / 2 + 2 * scale,
                            cell.center().y() - side / 2, side, side);
        icons.draw(p, IconNames[k], square, Cream);
        p.setPen(QPen(Accent, qMax(1.0, 2 * scale)));
        p.drawLine(QPointF(cell.left() + captionLeft, tile.top() + tile.height() * 0.25),
                   QPointF(cell.left() + captionLeft, tile.bottom() - tile.height() * 0.25));
    }
    // The folder box sits in a recessed strip under the icons.
    const QRectF path = RectAt(r, layout::EditPath);
    FillRounded(p, path.adjusted(-3 * scale, -3 * scale, 3 * scale, 3 * scale), 4 * scale, Groove,
                PanelDeep, Edge);

    // The transport area: one panel from the position bar down past the button captions.
    const QRectF track = RectAt(r, layout::ImageTrackRect);
    const QRectF video = RectAt(r, layout::PanelVideo);
    const QRectF graph = RectAt(r, layout::PanelGraph);
    // Fills the gap between video and graph with a margin of 4 on both sides. At scale 1, with the
    // video ending at 600 and the graph starting at 700, it runs from 604 to 696.
    const QRectF transport(video.left(), video.bottom() + 4 * scale, video.width(),
                           graph.top() - video.bottom() - 8 * scale);
    FillRounded(p, transport, 6 * scale, TileLight, Tile, Edge);
    const double barHeight = TrackBarHeight(r[layout::ImageTrackRect + 3]);
    const double knob = r[layout::ImageTrackRect + 3];
    // The track rectangle is as high as the knob, so the lower bar is centred in it: top 610, knob
    // 20 and bar 8 put the groove at 616. TrackBar() takes its height from the same function,
    // which keeps picture and groove in step.
    const QRectF groove(track.left(), track.top() + (knob - barHeight) / 2, track.width(),
                        barHeight);
    FillRounded(p, groove.adjusted(-2, -2, 2, 2), barHeight / 2 + 2, Groove, Groove, Edge);

    // Wells behind the button groups and their captions' shelf.
    const auto group = [&](int firstEntry, int lastEntry) {
        // Only the first and last rectangles are read, so the first must hold the group's top left
        // corner and the last its bottom right. A button between them that reaches further out
        // would stick out of the well.
        const QRectF a = RectAt(r, firstEntry);
        const QRectF b = RectAt(r, lastEntry);
        return QRectF(a.topLeft(), b.bottomRight())
            .adjusted(-4 * scale, -4 * scale, 4 * scale, 4 * scale);
    };
    for (const QRectF& well : {group(layout::ImageComaPre, layout::ImageStop),
                               group(layout::ImageSpeedDown, layout::ImageSpeedUp),
                               group(layout::ImageZoom1, layout::ImageZoom0)}) {
        FillRounded(p, well, 5 * scale, PanelDeep, Groove, Edge);
    }

    // The play-time label and the volume area under the list.
    const QRectF time = RectAt(r, layout::LabelPlayTime);
    FillRounded(p, time.adjusted(-6 * scale, -4 * scale, 6 * scale, 4 * scale), 4 * scale, Groove,
                PanelDeep, Edge);
    const QRectF volume = RectAt(r, layout::ImageVolumeRect);
    const double side = volume.height();
    // The loudspeaker is a square as high as the volume area, placed left of it with a gap of 8.
    // At scale 1, an area starting at 1000 and 20 high puts the icon at 972.
    icons.draw(p, QStringLiteral("audio-volume-high-symbolic"),
               QRectF(volume.left() - side - 8 * scale, volume.top(), side, side), Cream);
    // A wedge that widens to the right: louder.
    QPainterPath wedge;
    wedge.moveTo(volume.left(), volume.center().y() + 1 * scale);
    wedge.lineTo(volume.right(), volume.top() + 3 * scale);
    wedge.lineTo(volume.right(), volume.bottom() - 3 * scale);
    wedge.closeSubpath();
    p.fillPath(wedge, Groove);
    p.setPen(QPen(Edge, 1));
    p.drawPath(wedge);

    // A fine amber rule along the top of the graph panel ties the window together.
    p.fillRect(QRectF(graph.left(), graph.top() - 3 * scale, graph.width(), qMax(1.0, 2 * scale)),
               Accent);
    return image;
}

// The symbol of button Tag t: an icon of the theme or, for the speed reset and the camera
// choice, a short text.
struct ButtonFace {
    // Exactly one of icon and text is set in each entry; Button() tests icon first and uses text
    // when it is null.
    const char* icon;
    const char* text;
};
// Indexed by Tag minus 1, as is layout::ButtonEntries, so both must keep the same order or a face
// lands on a button of the wrong size.
const std::array<ButtonFace, layout::ButtonCount> ButtonFaces = {{
    {"media-skip-backward-symbolic", nullptr},
    {"media-playback-start-symbolic", nullptr},
    {"media-skip-forward-symbolic", nullptr},
    {"media-playback-stop-symbolic", nullptr},
    {"media-seek-backward-symbolic", nullptr},
    {nullptr, "1\u00D7"},
    {"media-seek-forward-symbolic", nullptr},
    {nullptr, "1"},
    {nullptr, "2"},
    {nullptr, "3"},
    {nullptr, "4"},
    {"view-grid-symbolic", nullptr},
}};

// One size serves all layouts, taken from the first record. tag counts from 1 and is not checked,
// so it must stay within 1 to layout::ButtonCount.
QImage Button(int tag, bool pressed, const Icons& icons) {
    const QRectF bounds = RectAt(LayoutTable[0], layout::ButtonEntries[tag - 1]);
    QImage image(qRound(bounds.width()), qRound(bounds.height()), QImage::Format_RGB32);
    // RGB32 has no transparency, so the margin and the corners outside the rounded shape need a
    // colour of their own. A new QImage also starts with undefined pixels.
    image.fill(Groove);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(0, 0, image.width(), image.height());
    if (pressed) {
        // Pressed reverses the shading, dark above and light below, and the symbol moves one pixel
        // right and down, so the button appears to sink.
        FillRounded(p, rect.adjusted(1, 1, -1, -1), 6, Tile.darker(130), TileLight, Accent);
    } else {
        FillRounded(p, rect.adjusted(1, 1, -1, -1), 6, TileLight.lighter(115), Tile, Edge);
    }
    const QColor symbol = pressed ? Accent : Cream;
    const double offset = pressed ? 1 : 0;
    const double side = rect.height() * 0.5;
    const QRectF square(rect.center().x() - side / 2 + offset,
                        rect.center().y() - side / 2 + offset, side, side);
    const ButtonFace& face = ButtonFaces[tag - 1];
    if (face.icon) {
        icons.draw(p, QString::fromLatin1(face.icon), square, symbol);
    } else {
        p.setPen(symbol);
        p.setFont(Font(rect.height() * 0.42, true));
        // fromUtf8 is needed for the multiplication sign in the speed reset's text, which takes
        // two bytes; fromLatin1 would show two characters.
        p.drawText(rect.translated(offset, offset), Qt::AlignCenter, QString::fromUtf8(face.text));
    }
    return image;
}

// The graph view's six buttons by Tag: the time window longer, back to a minute, shorter; the G
// range narrower, back to the default, wider. Sized as in the largest layout: the time buttons
// share a strip 27:48:27, the G buttons one of 26:45:26 from top to bottom.
struct GraphButtonFace {
    const char* icon;
    bool horizontal;
    double share;
};
const std::array<GraphButtonFace, 6> GraphButtonFaces = {{
    {"zoom-out-symbolic", true, 0.27},
    {"zoom-original-symbolic", true, 0.48},
    {"zoom-in-symbolic", true, 0.27},
    {"zoom-in-symbolic", false, 0.26},
    {"zoom-original-symbolic", false, 0.45},
    {"zoom-out-symbolic", false, 0.26},
}};

QImage GraphButton(int tag, bool pressed, const Icons& icons) {
    const GraphButtonFace& face = GraphButtonFaces[static_cast<std::size_t>(tag - 1)];
    const auto& r = GraphLayout[0];
    // Entries 2 and 3 are the time strip's width and height, 4 and 5 those of the G strip. The
    // share applies to the strip's long side and is cut down to whole pixels: 0.27 of 150 is 40.5,
    // so 40.
    const int width = face.horizontal ? static_cast<int>(face.share * r[2]) : r[4];
    const int height = face.horizontal ? r[3] : static_cast<int>(face.share * r[5]);
    QImage image(width, height, QImage::Format_RGB32);
    // Black matches the well that Background() paints for the graph panel, so the corners blend
    // in.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(0, 0, width, height);
    if (pressed) {
        FillRounded(p, rect, 3, Tile.darker(130), TileLight, Accent);
    } else {
        FillRounded(p, rect, 3, TileLight.lighter(115), Tile, Edge);
    }
    // The shorter side sets the symbol's size, so it fits both wide and tall buttons: 67 by 20
    // gives 16.
    const double side = qMin(width, height) * 0.8;
    const double offset = pressed ? 0.5 : 0;
    icons.draw(p, QString::fromLatin1(face.icon),
               QRectF(rect.center().x() - side / 2 + offset, rect.center().y() - side / 2 + offset,
                      side, side),
               pressed ? Accent : Cream);
    return image;
}

// Only the gradient, the stripe and the text width follow the title constants. The text rows are
// fixed for the present height and need adjusting by hand if layout::TitleHeight changes.
QImage Title() {
    QImage image(layout::TitleWidth, layout::TitleHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, TileLight);
    g.setColorAt(1, Panel);
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(0, image.height() - 3, image.width(), 3), Accent);
    p.setPen(Cream);
    p.setFont(Font(22, true));
    p.drawText(QRect(0, 2, image.width(), 30), Qt::AlignCenter, QStringLiteral("KESTROVA"));
    p.setPen(Cream.darker(140));
    p.setFont(Font(10, false));
    p.drawText(QRect(0, 29, image.width(), 14), Qt::AlignCenter,
               QStringLiteral("DRIVE RECORDER VIEWER"));
    return image;
}

QImage TrackBar() {
    const LayoutRecord& r = LayoutTable[0];
    QImage image(r[layout::ImageTrackRect + 2], TrackBarHeight(r[layout::ImageTrackRect + 3]),
                 QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, Groove);
    g.setColorAt(0.5, QColor(0x26, 0x2c, 0x34));
    g.setColorAt(1, Groove);
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Edge, 1));
    p.drawRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1));
    // Ticks every tenth of the bar.
    p.setPen(QPen(Edge.lighter(130), 1));
    for (int i = 1; i < 10; ++i) {
        // Multiplying before dividing keeps rounding from adding up: for a width of 455 the third
        // tick is at 136, while three steps of 45 would give 135.
        const int x = image.width() * i / 10;
        // Leaves two rows free at the top and bottom, so the ticks do not touch the frame.
        p.drawLine(x, 2, x, image.height() - 3);
    }
    return image;
}

// The groove colour fills the corners, because the knob's picture cannot be transparent and is
// meant to lie on the groove.
QImage Knob(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Groove);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    FillRounded(p, QRectF(0, 0, width, height), 3, Cream, QColor(0xc8, 0xbf, 0xa8), Accent);
    p.setPen(QPen(Accent, 1));
    p.drawLine(QPointF(width / 2.0, 4), QPointF(width / 2.0, height - 4));
    return image;
}

struct Output {
    QString dir;
    QStringList names;
    void write(const QString& name, const QImage& image) {
        if (!kestrova::platform::WriteJpegFile(dir + "/" + name + ".jpg", image, Quality)) {
            throw std::runtime_error("cannot write " + name.toStdString());
        }
        // Added only after the file was written, so the resource list never names a picture that
        // failed.
        names << name;
    }
    // The resource list: every picture under the prefix "/skin" as NAME.jpg.
    void writeQrc() const {
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failure
        // before that leaves an earlier list intact.
        QSaveFile file(dir + "/skin.qrc");
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write skin.qrc");
        QTextStream out(&file);
        out << "<RCC>\n  <qresource prefix=\"/skin\">\n";
        // Bare names work because the pictures lie in the same folder as the list, and resource
        // paths are resolved relative to it.
        for (const QString& name : names) out << "    <file>" << name << ".jpg</file>\n";
        out << "  </qresource>\n</RCC>\n";
        // The stream buffers its text; without this flush the commit could happen before the last
        // lines reach the file.
        out.flush();
        if (!file.commit()) throw std::runtime_error("cannot write skin.qrc");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any text is drawn, since Qt's font handling depends on the application
    // object.
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    QString out;
    QString iconRoot;
    // Reads options in pairs. Unknown pairs are skipped, a repeated option takes its last value,
    // and a final option without a value is ignored, so "--out DIR --icons" ends in the usage
    // message.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--out") out = args[i + 1];
        if (args[i] == "--icons") iconRoot = args[i + 1];
    }
    if (out.isEmpty() || iconRoot.isEmpty()) {
        std::fprintf(stderr, "usage: kestrova-skingen --out DIR --icons THEME_SCALABLE_DIR\n");
        return 2;
    }
    try {
        // mkpath also creates missing parents and succeeds when the folder already exists, so
        // repeated runs work.
        if (!QDir().mkpath(out)) throw std::runtime_error("cannot make the output folder");
        const Icons icons(iconRoot);
        Output output{out, {}};
        for (int n = 0; n < layout::LayoutCount; ++n) {
            output.write(QStringLiteral("JPG_BASE%1").arg(n), Background(LayoutTable[n], icons));
        }
        for (int tag = 1; tag <= layout::ButtonCount; ++tag) {
            // A is the normal picture and B the pressed one; the graph buttons below follow the
            // same scheme.
            output.write(QStringLiteral("BTN_A_%1").arg(tag), Button(tag, false, icons));
            output.write(QStringLiteral("BTN_B_%1").arg(tag), Button(tag, true, icons));
        }
        for (int tag = 1; tag <= static_cast<int>(GraphButtonFaces.size()); ++tag) {
            output.write(QStringLiteral("GF_BTN_A_%1").arg(tag), GraphButton(tag, false, icons));
            output.write(QStringLiteral("GF_BTN_B_%1").arg(tag), GraphButton(tag, true, icons));
        }
        output.write(QStringLiteral("JPG_TITLE"), Title());
        output.write(QStringLiteral("JPG_TRACKBAR"), TrackBar());
        const LayoutRecord& r = LayoutTable[0];
        // The height is the same entry that Background() uses to centre the groove, so the knob
        // fits the track; only the width comes from the knob's own rectangle.
        output.write(QStringLiteral("JPG_TRACKKNOB"),
                     Knob(r[layout::ImageTrack + 2], r[layout::ImageTrackRect + 3]));
        output.write(QStringLiteral("JPG_VOLUMEKNOB"),
                     Knob(r[layout::ImageVolume + 2], r[layout::ImageVolume + 3]));
        output.writeQrc();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-skingen: %s\n", e.what());
        return 1;
    }
    return 0;
}
