#pragma once

#include <gst/gst.h>

// The element before the video decoder that ends each frame where the next one starts.
namespace kestrova::media {

inline constexpr const char* kFrameEndsFactory = "kestrovaframeends";

// Makes the element known under kFrameEndsFactory (once per process); false when it cannot be.
bool RegisterFrameEnds();

// The reference under which the element notes each frame's own start on its buffer.
GstCaps* FrameStartReference();

}  // namespace kestrova::media
