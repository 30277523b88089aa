/*
 * Turns a recipe into a GStreamer element, setting its properties from text in list order.
 */
#include "platform/media/ElementRecipe.h"

namespace kestrova::media {

GstRef<GstElement> MakeElement(const ElementRecipe& recipe) {
    GstRef<GstElement> element = Adopt(gst_element_factory_make(recipe.factory.c_str(), nullptr));
    if (!element) return element;
    for (const auto& [name, value] : recipe.properties) {
        // Looked up first because gst_util_set_object_arg returns no result; an unknown name gives
        // up the whole element.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), name.c_str()) ==
            nullptr)
            return nullptr;
        gst_util_set_object_arg(G_OBJECT(element.get()), name.c_str(), value.c_str());
    }
    return element;
}

}  // namespace kestrova::media
