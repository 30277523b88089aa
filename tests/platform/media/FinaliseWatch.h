// Weak references on GStreamer objects, for tests that show what a recording leaves behind.
#pragma once

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace kestrova::test {

// Weak references on GStreamer objects: which of them have been finalised. Objects still alive
// when the watch ends are let go of without being touched otherwise.
class FinaliseWatch {
public:
    FinaliseWatch() = default;
    FinaliseWatch(const FinaliseWatch&) = delete;
    FinaliseWatch& operator=(const FinaliseWatch&) = delete;
    ~FinaliseWatch() {
        for (Entry& entry : entries_)
            if (!entry.finalised.load()) g_object_weak_unref(entry.object, &OnFinalised, &entry);
    }

    void Watch(GstObject* object) {
        Entry& entry = entries_.emplace_back();
        entry.object = G_OBJECT(object);
        entry.factory = FactoryName(object);
        g_object_weak_ref(entry.object, &OnFinalised, &entry);
    }
    // Every element now in the bin.
    void WatchChildren(GstBin* bin) {
        for (GstObject* child : Children(bin)) Watch(child);
    }
    // By address only: the object may be gone.
    [[nodiscard]] bool Finalised(const void* object) const {
        for (const Entry& entry : entries_)
            if (entry.object == object) return entry.finalised.load();
        return false;
    }
    // Factory names of the watched objects that are finalised, or of those still alive, sorted.
    [[nodiscard]] std::vector<std::string> Factories(bool finalised) const {
        std::vector<std::string> names;
        for (const Entry& entry : entries_)
            if (entry.finalised.load() == finalised) names.push_back(entry.factory);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The watched objects still alive that are no child of the bin.
    [[nodiscard]] std::vector<std::string> AliveOutside(GstBin* bin) const {
        const std::vector<GstObject*> children = Children(bin);
        std::vector<std::string> names;
        for (const Entry& entry : entries_) {
            if (entry.finalised.load()) continue;
            const auto* object = reinterpret_cast<GstObject*>(entry.object);
            if (std::find(children.begin(), children.end(), object) == children.end())
                names.push_back(entry.factory);
        }
        return names;
    }

    static std::vector<GstObject*> Children(GstBin* bin) {
        std::vector<GstObject*> children;
        GST_OBJECT_LOCK(bin);
        for (GList* c = GST_BIN_CHILDREN(bin); c != nullptr; c = c->next)
            children.push_back(GST_OBJECT(c->data));
        GST_OBJECT_UNLOCK(bin);
        return children;
    }

private:
    struct Entry {
        GObject* object = nullptr;
        std::string factory;
        std::atomic<bool> finalised{false};
    };
    static std::string FactoryName(GstObject* object) {
        if (!GST_IS_ELEMENT(object)) return G_OBJECT_TYPE_NAME(object);
        GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(object));
        return factory != nullptr ? GST_OBJECT_NAME(factory) : G_OBJECT_TYPE_NAME(object);
    }
    // Streaming threads may drop the last reference.
    static void OnFinalised(gpointer data, GObject* /*gone*/) {
        static_cast<Entry*>(data)->finalised.store(true);
    }
    std::deque<Entry> entries_;  // stable addresses: each is a weak reference's data
};

}  // namespace kestrova::test
