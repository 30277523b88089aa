#pragma once

#include <gst/gst.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/media/GstRef.h"

namespace kestrova::media {

// One element to make: factory name and properties as text ("sync" = "true").
struct ElementRecipe {
    std::string factory;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Makes the element; null when the factory is missing or a property is refused.
GstRef<GstElement> MakeElement(const ElementRecipe& recipe);

}  // namespace kestrova::media
