// How the windows are drawn where the machine has no graphics hardware.
#pragma once

namespace kestrova::platform {

// Before the application object: when the machine shows no graphics device (no DRI render node,
// no NVIDIA device), OpenGL could only be emulated on the processor, and a window holding the
// map page's browser would then be composed through it whole for every new picture. So the
// windows are drawn without OpenGL (QT_XCB_GL_INTEGRATION=none), the browser's scene on Qt
// Quick's software renderer (QT_QUICK_BACKEND=software) and without shared OpenGL contexts.
// A value the user set for either variable is kept, and so is everything on a machine with a
// device. Returns whether the software path was taken.
bool ChooseSoftwareRenderingWithoutGpu();

// Whether a graphics device for hardware OpenGL shows under dev (normally "/dev").
[[nodiscard]] bool GraphicsDevicePresent(const char* dev);

}  // namespace kestrova::platform
