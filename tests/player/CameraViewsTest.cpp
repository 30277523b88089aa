#include "player/CameraViews.h"

#include "tests/support/FrameGuiApp.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

using namespace kestrova::player;

namespace {

// Two of these colours differ by 255 in at least one channel, and so does each of them from black
// and from white. A comparison with a tolerance of 24 therefore cannot take one camera for
// another, nor for the black panel or the paper.
const QColor TopLeft(255, 0, 0);
const QColor TopRight(0, 255, 0);
const QColor BottomLeft(0, 0, 255);
const QColor BottomRight(255, 255, 0);

// The composite picture: each camera one solid colour.
QImage FourColourFrame(int w, int h) {
    // A new QImage of this kind has undefined pixels, so the four fills together must cover it
    // completely. The right and bottom parts take what the integer halves leave: for w = 5 the
    // left part is 2 wide and the right part 3.
    QImage frame(w, h, QImage::Format_RGB888);
    QPainter painter(&frame);
    painter.fillRect(0, 0, w / 2, h / 2, TopLeft);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, TopRight);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, BottomLeft);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, BottomRight);
    return frame;
}

// The limit holds for each channel separately and includes the tolerance itself. It allows for the
// small shifts that scaling, JPEG coding and PDF rendering cause; the JPEG test passes the
// narrower 8.
bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Name(const QColor& c) { return c.name().toStdString(); }

// Runs a tool of this machine; its standard output, or empty with a failure noted.
QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started or runs for more
    // than 60 seconds, so a missing tool fails the test here. ADD_FAILURE does not end the test:
    // the caller goes on with an empty array.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// A binary PPM (P6, maxval 255) as written by djpeg and pdftoppm.
QImage ReadPpm(const QByteArray& bytes) {
    QImage image;
    // If the bytes cannot be read, as after a failed tool, the image stays null. Callers therefore
    // check its size or isNull before they read pixels.
    image.loadFromData(bytes, "PPM");
    return image;
}

}  // namespace

TEST(CameraViews, OnlyTheSixViewsAreModes) {
    // The range takes in -1, 0 and the direct neighbours of the valid modes, such as 3, 5, 10 and
    // 15, so a test by range instead of by value would be caught.
    for (int mode = -1; mode <= 20; ++mode) {
        const bool expected =
            mode == 2 || mode == 4 || mode == 11 || mode == 12 || mode == 13 || mode == 14;
        EXPECT_EQ(IsScreenMode(mode), expected) << mode;
    }
}

// Destination and panel by hand from the view table: 2.02 x 480 = 969.6, 2.02 x 451 = 911.02.
TEST(CameraViews, RectanglesByModeAndArea) {
    struct Case {
        int mode, w, h;
        ViewRect destination;
        QRect panel;
    };
    // In mode 11 on 640 x 480 the right edge is 2 x 640 = 1280 and the bottom 969.6, cut to 969;
    // mode 12 moves this left by 640. Modes 13 and 14 instead run from -480 to 480, without the
    // factor 2.02. The panel leaves 2 pixels on every side: 640 - 4 = 636. In mode 2 it starts at
    // a quarter of the height and is half of it less 4: for 451 that is 112 and 225 - 4 = 221.
    const std::vector<Case> cases = {
        {2, 640, 480, {0, 0, 640, 480}, QRect(2, 120, 636, 236)},
        {4, 640, 480, {0, 0, 640, 480}, QRect(2, 2, 636, 476)},
        {11, 640, 480, {0, 0, 1280, 969}, QRect(2, 2, 636, 476)},
        {12, 640, 480, {-640, 0, 640, 969}, QRect(2, 2, 636, 476)},
        {13, 640, 480, {0, -480, 1280, 480}, QRect(2, 2, 636, 476)},
        {14, 640, 480, {-640, -480, 640, 480}, QRect(2, 2, 636, 476)},
        {2, 801, 451, {0, 0, 801, 451}, QRect(2, 112, 797, 221)},
        {11, 801, 451, {0, 0, 1602, 911}, QRect(2, 2, 797, 447)},
        {12, 801, 451, {-801, 0, 801, 911}, QRect(2, 2, 797, 447)},
        {13, 801, 451, {0, -451, 1602, 451}, QRect(2, 2, 797, 447)},
        {14, 801, 451, {-801, -451, 801, 451}, QRect(2, 2, 797, 447)},
    };
    for (const Case& c : cases) {
        const CameraView view = CameraViewOf(c.mode, c.w, c.h, 1280, 960);
        // The source is the whole frame in every mode; the choice of camera lies in the
        // destination alone. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        EXPECT_EQ(view.Source, (ViewRect{0, 0, 1280, 960})) << c.mode << " " << c.w;
        const ViewRect& d = view.Destination;
        EXPECT_EQ(d, c.destination) << c.mode << " " << c.w << ": " << d.Left << "," << d.Top << ","
                                    << d.Right << "," << d.Bottom;
        EXPECT_EQ(view.Panel, c.panel) << c.mode << " " << c.w;
    }
}

// Draws the four-colour frame as the renderer would (the whole frame into the destination,
// clipped by the panel) and reads which cameras the panel shows.
TEST(CameraViews, PanelShowsTheCamerasOfTheView) {
    const int w = 640;
    const int h = 480;
    const QImage frame = FourColourFrame(1280, 960);
    struct Case {
        int mode;
        // Colours at the panel's fractions (x, y) of its size.
        std::vector<std::tuple<double, double, QColor>> probes;
    };
    // In mode 2 the panel is 236 high while the frame is drawn 480 high, so the probe at 0.98
    // falls on row 230, still above the border between the cameras at 240. In the single-camera
    // modes the probes near two opposite corners show that no neighbour reaches into the panel.
    const std::vector<Case> cases = {
        {4,
         {{0.25, 0.25, TopLeft},
          {0.75, 0.25, TopRight},
          {0.25, 0.75, BottomLeft},
          {0.75, 0.75, BottomRight}}},
        // The panel shows only the top rows of the scaled frame: the two top cameras.
        {2,
         {{0.25, 0.02, TopLeft},
          {0.75, 0.02, TopRight},
          {0.25, 0.98, TopLeft},
          {0.75, 0.98, TopRight}}},
        {11, {{0.02, 0.02, TopLeft}, {0.98, 0.98, TopLeft}}},
        {12, {{0.02, 0.02, TopRight}, {0.98, 0.98, TopRight}}},
        {13, {{0.02, 0.02, BottomLeft}, {0.98, 0.98, BottomLeft}}},
        {14, {{0.02, 0.02, BottomRight}, {0.98, 0.98, BottomRight}}},
    };
    for (const Case& c : cases) {
        const CameraView view = CameraViewOf(c.mode, w, h, frame.width(), frame.height());
        QImage panel(view.Panel.size(), QImage::Format_RGB888);
        // Any part that the destination does not reach stays black, which matches no camera colour
        // and fails the probe.
        panel.fill(Qt::black);
        {
            // The inner block ends the painter before the panel's pixels are read.
            QPainter painter(&panel);
            const ViewRect& d = view.Destination;
            const ViewRect& s = view.Source;
            // The destination counts from the panel's own corner, so the panel's position is not
            // added. What lies outside the image is cut off by the image itself.
            painter.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), frame,
                              QRect(s.Left, s.Top, s.Width(), s.Height()));
        }
        for (const auto& [fx, fy, colour] : c.probes) {
            // Scaling by the size less 1 keeps a fraction up to 1 inside the image: 0.98 x 635 =
            // 622.3 gives column 622.
            const QColor seen = panel.pixelColor(static_cast<int>(fx * (panel.width() - 1)),
                                                 static_cast<int>(fy * (panel.height() - 1)));
            EXPECT_TRUE(Near(seen, colour)) << "mode " << c.mode << " at " << fx << "," << fy
                                            << ": " << Name(seen) << " not " << Name(colour);
        }
    }
}

TEST(CameraViews, StillCutByMode) {
    struct Case {
        int mode, w, h;
        QRect source;
        QSize target;
    };
    // Mode 2 keeps the upper half at its own size, while a single camera's quarter is enlarged to
    // the size of the whole frame. With 721 x 481 the halves are 360 and 240, so the quarter of
    // mode 14 starts at 360 and ends before 720: the last column and the last row belong to no
    // quarter.
    const std::vector<Case> cases = {
        {2, 1280, 960, QRect(0, 0, 1280, 480), QSize(1280, 480)},
        {4, 1280, 960, QRect(0, 0, 1280, 960), QSize(1280, 960)},
        {11, 1280, 960, QRect(0, 0, 640, 480), QSize(1280, 960)},
        {12, 1280, 960, QRect(640, 0, 640, 480), QSize(1280, 960)},
        {13, 1280, 960, QRect(0, 480, 640, 480), QSize(1280, 960)},
        {14, 1280, 960, QRect(640, 480, 640, 480), QSize(1280, 960)},
        // Odd sizes: integer halves.
        {2, 721, 481, QRect(0, 0, 721, 240), QSize(721, 240)},
        {14, 721, 481, QRect(360, 240, 360, 240), QSize(721, 481)},
    };
    for (const Case& c : cases) {
        const StillCut cut = StillCutOf(c.mode, c.w, c.h);
        EXPECT_EQ(cut.Source, c.source) << c.mode << " " << c.w;
        EXPECT_EQ(cut.Target, c.target) << c.mode << " " << c.w;
    }
}

TEST(CameraViews, StillImageOfTheFourColourFrame) {
    const QImage frame = FourColourFrame(64, 48);
    // A null frame must give a null still even with a valid mode.
    EXPECT_TRUE(CutStillImage(QImage(), 4).isNull());
    struct Case {
        int mode;
        QSize size;
        QColor left, right, bottomLeft, bottomRight;  // colours of the four quadrants of the still
    };
    const std::vector<Case> cases = {
        {4, QSize(64, 48), TopLeft, TopRight, BottomLeft, BottomRight},
        {2, QSize(64, 24), TopLeft, TopRight, TopLeft, TopRight},
        {11, QSize(64, 48), TopLeft, TopLeft, TopLeft, TopLeft},
        {12, QSize(64, 48), TopRight, TopRight, TopRight, TopRight},
        {13, QSize(64, 48), BottomLeft, BottomLeft, BottomLeft, BottomLeft},
        {14, QSize(64, 48), BottomRight, BottomRight, BottomRight, BottomRight},
    };
    for (const Case& c : cases) {
        const QImage still = CutStillImage(frame, c.mode);
        // The probes below are computed from the still's size, so a wrong size ends the test here
        // instead of producing misleading colour failures.
        ASSERT_EQ(still.size(), c.size) << c.mode;
        EXPECT_EQ(still.format(), QImage::Format_RGB888);
        const int w = still.width();
        const int h = still.height();
        // The corners of each quadrant: a still that leaks a neighbouring camera fails here.
        const std::vector<std::tuple<int, int, QColor>> probes = {{0, 0, c.left},
                                                                  {w / 2 - 1, h / 2 - 1, c.left},
                                                                  {w / 2, 0, c.right},
                                                                  {w - 1, h / 2 - 1, c.right},
                                                                  {0, h / 2, c.bottomLeft},
                                                                  {w / 2 - 1, h - 1, c.bottomLeft},
                                                                  {w / 2, h / 2, c.bottomRight},
                                                                  {w - 1, h - 1, c.bottomRight}};
        for (const auto& [x, y, colour] : probes) {
            // The colours must match exactly, because no lossy format is involved. Enlarging the
            // 32 x 24 quarter to 64 x 48 may therefore not blend in pixels from across the camera
            // border.
            EXPECT_EQ(still.pixelColor(x, y), colour) << "mode " << c.mode << " at " << x << ","
                                                      << y << ": " << Name(still.pixelColor(x, y));
        }
    }
}

TEST(CameraViews, PrintBoxByPage) {
    struct Case {
        int pageWidth, pageHeight, mode;
        PrintBox box;
    };
    // The box keeps a ratio of 4 to 3, is at most 5120 x 3840 and is centred across the page:
    // (7016 - 5120) / 2 = 948. Fractions are dropped: a height of 3839 gives a width of 5118, and
    // (3300 - 3199) / 2 gives 50. Mode 2 keeps the box but prints half its height, 1920 of 3840.
    const std::vector<Case> cases = {
        {7016, 4961, 4, {5120, 3840, 3840, 948}},
        {7016, 4961, 2, {5120, 3840, 1920, 948}},
        {3300, 2400, 4, {3199, 2400, 2400, 50}},  // 2400 x 1.333333333 = 3199.99...
        {3300, 2400, 2, {3199, 2400, 1200, 50}},
        {3200, 2450, 4, {3200, 2400, 2400, 0}},
        {3200, 2450, 13, {3200, 2400, 2400, 0}},
        {3200, 2450, 2, {3200, 2400, 1200, 0}},
        {5120, 3840, 4, {5120, 3840, 3840, 0}},
        {5120, 3839, 4, {5118, 3839, 3839, 1}},
        {5119, 3840, 4, {5119, 3839, 3839, 0}},
        {2400, 3300, 4, {2400, 1800, 1800, 0}},  // portrait: the width limits
        {2400, 3300, 2, {2400, 1800, 900, 0}},
    };
    for (const Case& c : cases) {
        const PrintBox box = PrintBoxOf(c.pageWidth, c.pageHeight, c.mode);
        EXPECT_EQ(box, c.box) << c.pageWidth << "x" << c.pageHeight << " mode " << c.mode << ": "
                              << box.BoxWidth << "x" << box.BoxHeight << " printed "
                              << box.PrintedHeight << " left " << box.Left;
    }
    // The drawing rectangle lies one pixel inside the printed part on each side: 948 + 1 = 949,
    // 5120 - 2 = 5118 and 3840 - 2 = 3838, or 1920 - 2 = 1918 in mode 2.
    EXPECT_EQ(PrintBoxOf(7016, 4961, 4).DrawRect(), QRect(949, 1, 5118, 3838));
    EXPECT_EQ(PrintBoxOf(7016, 4961, 2).DrawRect(), QRect(949, 1, 5118, 1918));
}

TEST(CameraViews, StillImageIsA24BitJpegOfQuality100) {
    kestrova::tests::guiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage frame = FourColourFrame(320, 240);
    struct Case {
        int mode;
        QSize size;
        QColor left, right;  // colours at a quarter and three quarters of the middle row
    };
    const std::vector<Case> cases = {
        {2, QSize(320, 120), TopLeft, TopRight},
        {12, QSize(320, 240), TopRight, TopRight},
        {4, QSize(320, 240), TopLeft, TopRight},  // read on row 60, in the top cameras
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString("still%1.jpg").arg(c.mode));
        // The last argument chooses between writing the file (false) and printing (true).
        ASSERT_TRUE(SaveStillImage(frame, c.mode, path, false)) << c.mode;
        const QImage decoded = ReadPpm(RunTool("djpeg", {"-pnm", path}));
        ASSERT_EQ(decoded.size(), c.size) << c.mode;
        // In mode 4 the middle row, 120, already belongs to the bottom cameras, so row 60 is read
        // instead. The columns 80 and 240 lie far from the border at 160, where JPEG coding can
        // mix the colours.
        const int y = c.mode == 4 ? 60 : decoded.height() / 2;
        EXPECT_TRUE(Near(decoded.pixelColor(c.size.width() / 4, y), c.left, 8)) << c.mode;
        EXPECT_TRUE(Near(decoded.pixelColor(3 * c.size.width() / 4, y), c.right, 8)) << c.mode;
        // The tool prints quality, channels and depth, for example "100 srgb 8". The depth is
        // taken from the end, so spaces inside the channel text do not shift it. Depth 8 in three
        // channels makes the 24 bits.
        const QString format =
            QString::fromLatin1(RunTool("identify", {"-format", "%Q %[channels] %z", path}));
        EXPECT_EQ(format.section(' ', 0, 0), "100") << format.toStdString();
        EXPECT_TRUE(format.startsWith("100 srgb") || format.startsWith("100 rgb"))
            << format.toStdString();
        EXPECT_EQ(format.section(' ', -1), "8") << format.toStdString();
    }
    EXPECT_FALSE(SaveStillImage(QImage(), 4, dir.filePath("null.jpg"), false));
    EXPECT_FALSE(QFile::exists(dir.filePath("null.jpg")));
    // The folder "missing" does not exist, so saving has to report failure rather than success.
    EXPECT_FALSE(SaveStillImage(frame, 4, dir.filePath("missing/x.jpg"), false));
}

namespace {

// Prints to a PDF file on an A4 page at 600 dpi without margins, or cancels.
class PdfPrinter final : public IStillPrinter {
public:
    explicit PdfPrinter(QString path, bool accept) : path_(std::move(path)), accept_(accept) {}
    // The job title and the orientation are read first, as they show what the caller set before
    // asking. The page size is changed afterwards and keeps the landscape orientation. With
    // setFullPage the origin is the corner of the paper, so the left margin of the box counts from
    // the paper's edge. The result says whether to print; false stands for a cancelled dialog.
    bool Ask(QPrinter& printer) override {
        ++asked;
        jobTitle = printer.docName();
        landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        printer.setResolution(600);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return accept_;
    }
    int asked = 0;
    QString jobTitle;
    bool landscape = false;

private:
    QString path_;
    bool accept_;
};

// Does not own the printer, which must be declared before the scope so that it outlives it. The
// destructor also runs when an ASSERT leaves the test early, so no later test meets a dangling
// pointer. It sets null rather than the previous printer, so scopes cannot be nested.
struct StillPrinterScope {
    explicit StillPrinterScope(IStillPrinter* printer) { SetStillPrinter(printer); }
    ~StillPrinterScope() { SetStillPrinter(nullptr); }
};

}  // namespace

// On A4 landscape at 600 dpi (842 x 595 points, about 7016 x 4961 pixels) the box is 5120 x 3840
// with a left margin of 948: at 60 dpi the picture spans x 95..607 and y 0..384 (mode 2: 0..192).
TEST(CameraViews, PrintsTheStillIntoTheBoxOfTheLandscapePage) {
    kestrova::tests::guiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage frame = FourColourFrame(320, 240);
    struct Probe {
        int x, y;
        QColor colour;
    };
    struct Case {
        int mode;
        std::vector<Probe> probes;
    };
    const QColor paper(255, 255, 255);
    // The picture is 512 wide at 60 dpi, so the probes at 95 + 128 = 223 and 95 + 384 = 479 are
    // the middles of the left and right cameras. Rows 96 and 288 do the same for 384 rows. In mode
    // 2 the picture ends at 192, so row 250 must be bare paper.
    const std::vector<Case> cases = {
        {4,
         {{223, 96, TopLeft},
          {479, 96, TopRight},
          {223, 288, BottomLeft},
          {479, 288, BottomRight},
          {60, 200, paper},
          {650, 200, paper},
          {350, 420, paper}}},
        {2, {{223, 96, TopLeft}, {479, 96, TopRight}, {223, 250, paper}, {350, 420, paper}}},
    };
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QString("print%1.pdf").arg(c.mode));
        PdfPrinter printer(pdf, true);
        const StillPrinterScope scope(&printer);
        const QString jpg = dir.filePath("still.jpg");
        // When printing, the path serves as the title of the job and no file may appear there,
        // which is why both rounds can use the same name.
        ASSERT_TRUE(SaveStillImage(frame, c.mode, jpg, true));
        EXPECT_EQ(printer.asked, 1);
        EXPECT_EQ(printer.jobTitle, jpg);
        EXPECT_TRUE(printer.landscape);
        EXPECT_FALSE(QFile::exists(jpg)) << "printing saves no file";

        const QString info = QString::fromUtf8(RunTool("pdfinfo", {pdf}));
        // The line break in the pattern keeps 1 from also matching the start of 10 or 12.
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
        EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << info.toStdString();
        // Without an output name pdftoppm writes the picture to standard output. 60 dpi is a tenth
        // of the printer's 600, so pixel positions are a tenth of those in the print box.
        const QImage page = ReadPpm(RunTool("pdftoppm", {"-r", "60", "-singlefile", pdf}));
        ASSERT_FALSE(page.isNull());
        // 842 points x 60 / 72 = 701.7 and 595 x 60 / 72 = 495.8; the tolerance of 1 leaves the
        // rounding to the tool.
        EXPECT_NEAR(page.width(), 702, 1);
        EXPECT_NEAR(page.height(), 496, 1);
        for (const Probe& p : c.probes) {
            const QColor seen = page.pixelColor(p.x, p.y);
            EXPECT_TRUE(Near(seen, p.colour))
                << "mode " << c.mode << " at " << p.x << "," << p.y << ": " << Name(seen);
        }
        // The box edges: the picture starts right of x 94 and ends left of x 608.
        EXPECT_TRUE(Near(page.pixelColor(93, 96), paper));
        // The drawn picture runs from 94.9 to 606.7 at this scale. The probes keep about two
        // pixels away from these edges, where picture and paper are blended.
        EXPECT_TRUE(Near(page.pixelColor(97, 96), TopLeft));
        EXPECT_TRUE(Near(page.pixelColor(605, 96), TopRight));
        EXPECT_TRUE(Near(page.pixelColor(609, 96), paper));
    }
}

TEST(CameraViews, CancelledPrintDialogSavesNothingAndSucceeds) {
    kestrova::tests::guiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("cancelled.pdf");
    PdfPrinter printer(pdf, false);
    const StillPrinterScope scope(&printer);
    const QString jpg = dir.filePath("still.jpg");
    // Cancelling counts as success: true means that nothing went wrong, not that a still exists.
    EXPECT_TRUE(SaveStillImage(FourColourFrame(64, 48), 2, jpg, true));
    EXPECT_EQ(printer.asked, 1);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(jpg));
    // Listing the folder also finds a file left under some other name. Without NoDotAndDotDot the
    // list would hold "." and ".." and could not be empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
