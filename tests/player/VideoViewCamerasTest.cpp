// The camera views of the player docked in a video area: where the picture panel goes, where the
// renderer draws the frame, what the panel then shows, and a resize keeping the view.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "tests/support/PlayerFixture.h"

using namespace kestrova::media;

namespace kestrova::test {
namespace {

// The builder's default quadrant colours (tools/asfbuild), in reading order.
const QColor TopLeft(200, 32, 32);
const QColor TopRight(32, 176, 48);
const QColor BottomLeft(40, 48, 208);
const QColor BottomRight(224, 208, 40);

bool Near(const QColor& seen, const QColor& expected) {
    return std::abs(seen.red() - expected.red()) <= 16 &&
           std::abs(seen.green() - expected.green()) <= 16 &&
           std::abs(seen.blue() - expected.blue()) <= 16;
}

class CameraViewTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        MakePlayer();
        ASSERT_FALSE(App().Terminated());
        host = std::make_unique<QWidget>();
        host->resize(919, 688);  // the video panel of the largest layout
        player->setParent(host.get());
    }
    void TearDown() override {
        player->setParent(nullptr);
        host.reset();
        PlayerTest::TearDown();
    }
    QRect Destination() const {
        QRect source;
        QRect destination;
        EXPECT_EQ(player->Media().WindowlessControl->GetVideoPosition(&source, &destination), S_OK);
        return destination;
    }

    std::unique_ptr<QWidget> host;
    int cameraLayout = 2;
};

TEST_F(CameraViewTest, FirstViewFollowsTheCameraLayout) {
    const struct {
        const char* name;
        int cameraLayout;
        int mode;
        QRect panel;
    } cases[] = {{"two cameras", 1, 2, QRect(2, 172, 915, 340)},
                 {"four cameras", 2, 4, QRect(2, 2, 915, 684)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cameraLayout = c.cameraLayout;
        ScreenMode = 4;
        player->FormCreate(cameraLayout);
        EXPECT_EQ(player->size(), QSize(919, 688));
        EXPECT_EQ(player->ViewSize(), QSize(919, 688));
        EXPECT_EQ(ScreenMode, c.mode);
        EXPECT_EQ(player->PicturePanel()->geometry(), c.panel);
        EXPECT_EQ(Destination(), QRect(0, 0, 919, 688));
    }
}

TEST_F(CameraViewTest, EachModePlacesThePanelAndTheFrame) {
    player->FormCreate(cameraLayout);
    // Destinations as left, top, right, bottom for a 919 x 688 area: the top cameras are drawn
    // 2.02 times the area high (1389), the bottom ones exactly twice (1376).
    const struct {
        int mode;
        QRect panel;
        int left, top, right, bottom;
    } cases[] = {
        {2, QRect(2, 172, 915, 340), 0, 0, 919, 688},
        {4, QRect(2, 2, 915, 684), 0, 0, 919, 688},
        {11, QRect(2, 2, 915, 684), 0, 0, 1838, 1389},
        {12, QRect(2, 2, 915, 684), -919, 0, 919, 1389},
        {13, QRect(2, 2, 915, 684), 0, -688, 1838, 688},
        {14, QRect(2, 2, 915, 684), -919, -688, 919, 688},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        player->ShowChanel(c.mode);
        EXPECT_EQ(ScreenMode, c.mode);
        EXPECT_EQ(player->PicturePanel()->geometry(), c.panel);
        const QRect d = Destination();
        EXPECT_EQ(d.left(), c.left);
        EXPECT_EQ(d.top(), c.top);
        EXPECT_EQ(d.left() + d.width(), c.right);
        EXPECT_EQ(d.top() + d.height(), c.bottom);
    }
}

TEST_F(CameraViewTest, PanelShowsTheCamerasOfTheView) {
    host->resize(640, 480);  // the frame's own shape: no letterbox bars
    player->FormCreate(cameraLayout);
    host->show();
    const std::uint64_t seen = Frames();
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    ASSERT_TRUE(WaitFrame(seen));
    // Points of the panel as fractions of its size, with the camera each must show.
    struct Point {
        double x, y;
        QColor colour;
    };
    const struct {
        int mode;
        std::vector<Point> points;
    } cases[] = {
        {2, {{0.25, 0.5, TopLeft}, {0.75, 0.5, TopRight}}},
        {4,
         {{0.25, 0.25, TopLeft},
          {0.75, 0.25, TopRight},
          {0.25, 0.75, BottomLeft},
          {0.75, 0.75, BottomRight}}},
        {11, {{0.1, 0.1, TopLeft}, {0.9, 0.9, TopLeft}}},
        {12, {{0.1, 0.1, TopRight}, {0.9, 0.9, TopRight}}},
        {13, {{0.1, 0.1, BottomLeft}, {0.9, 0.9, BottomLeft}}},
        {14, {{0.1, 0.1, BottomRight}, {0.9, 0.9, BottomRight}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        player->ShowChanel(c.mode);
        const QImage shown = player->PicturePanel()->grab().toImage();
        for (const Point& p : c.points) {
            const QColor colour =
                shown.pixelColor(int(p.x * shown.width()), int(p.y * shown.height()));
            EXPECT_TRUE(Near(colour, p.colour))
                << "at " << p.x << ", " << p.y << ": " << colour.name().toStdString();
        }
    }
}

TEST_F(CameraViewTest, ResizeKeepsTheEnlargedCamera) {
    player->FormCreate(cameraLayout);
    player->ShowChanel(13);
    host->resize(766, 573);  // the video panel of the next layout
    player->ResizeView();
    EXPECT_EQ(ScreenMode, 13);
    EXPECT_EQ(player->size(), QSize(766, 573));
    EXPECT_EQ(player->PicturePanel()->geometry(), QRect(2, 2, 762, 569));
    EXPECT_EQ(Destination(), QRect(0, -573, 1532, 1146));
}

}  // namespace
}  // namespace kestrova::test
