// Which machines get the drawing without OpenGL: a device folder with a DRI render node or an
// NVIDIA device has graphics hardware; one with neither (a card node alone cannot render) has
// none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/web/Rendering.h"

namespace {

struct DeviceCase {
    const char* name;
    std::vector<const char*> entries;  // files under the device folder
    bool present;
};

class GraphicsDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(GraphicsDevice, IsFoundByItsNode) {
    const QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    for (const char* entry : GetParam().entries) {
        const QString path = dev.filePath(QString::fromLatin1(entry));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(kestrova::platform::GraphicsDevicePresent(dev.path().toLocal8Bit().constData()),
              GetParam().present);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, GraphicsDevice,
    ::testing::Values(DeviceCase{"Nothing", {}, false},
                      DeviceCase{"EmptyDriFolder", {"dri/.keep"}, false},
                      DeviceCase{"CardNodeOnly", {"dri/card0"}, false},
                      DeviceCase{"RenderNode", {"dri/card0", "dri/renderD128"}, true},
                      DeviceCase{"NvidiaDevice", {"nvidia0"}, true},
                      DeviceCase{"NvidiaControlOnly", {"nvidiactl"}, false}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
