// The production's content tables.
//
// Adding a scene class: include its header (production/scenes/<name>/..., which
// declares <Name>ClassData, <Name>InstanceData and the class functions
// <name>InitClass, <name>DestroyClass, <name>Evaluate, <name>GetBounds and
// <name>Render; initInstance comes from content/SceneCommon.h) and add its one
// row
//     SCENE_CLASS_ROW(overlay, Overlay),
// to classTable below, keeping the rows in name order ("mecha", "overlay",
// "road", "tunnel"). The instance data must begin with the class's head
// (OverlayInstanceHead ...) as its member `head`; the row checks that.
#include "content/ProductionContent.h"

#include "content/DataLayout.h"
#include "content/SceneCommon.h"
#include "content/Textures.h"
#include "scenes/mecha/Mecha.h"
#include "scenes/overlay/Overlay.h"
#include "scenes/road/Road.h"
#include "scenes/tunnel/Tunnel.h"

#include <cstddef>
#include <type_traits>

const std::array<AttributeDesc, 12> mechaAttributes = attributeTable<MechaInstanceHead>();
const std::array<AttributeDesc, 12> overlayAttributes = attributeTable<OverlayInstanceHead>();
const std::array<AttributeDesc, 12> roadAttributes = attributeTable<RoadInstanceHead>();
const std::array<AttributeDesc, 12> tunnelAttributes = attributeTable<TunnelInstanceHead>();

const std::array<ResourceRef, 14> mechaResourceRefs = mechaResourceRefTable<MechaInstanceHead>();
const std::array<ResourceRef, 4> overlayResourceRefs =
    overlayResourceRefTable<OverlayInstanceHead>();
const std::array<ResourceRef, 3> roadResourceRefs = roadResourceRefTable<RoadInstanceHead>();
const std::array<ResourceRef, 7> tunnelResourceRefs =
    tunnelResourceRefTable<TunnelInstanceHead>();

namespace {

// instanceDataSize of a class whose instance data begins with its head.
template <class Instance, class Head>
constexpr int instanceDataSize() {
    static_assert(offsetof(Instance, head) == 0, "the instance data starts with its head");
    static_assert(std::is_same<decltype(Instance::head), Head>::value,
                  "the head is the class's own");
    return int(sizeof(Instance));
}

} // namespace

// A scene class's row.
#define SCENE_CLASS_ROW(name, Name)                                                       \
    {#name,                                                                               \
     name##Attributes.data(),                                                             \
     int(name##Attributes.size()),                                                        \
     name##ResourceRefs.data(),                                                           \
     int(name##ResourceRefs.size()),                                                      \
     nullptr,                                                                             \
     0,                                                                                   \
     nullptr,                                                                             \
     0,                                                                                   \
     nullptr,                                                                             \
     0,                                                                                   \
     int(sizeof(Name##ClassData)),                                                        \
     instanceDataSize<Name##InstanceData, Name##InstanceHead>(),                          \
     name##InitClass,                                                                     \
     name##DestroyClass,                                                                  \
     name##InitInstance,                                                                  \
     sceneDestroyInstance,                                                                \
     sceneAccumulate,                                                                     \
     name##Evaluate,                                                                      \
     name##GetBounds,                                                                     \
     name##Render,                                                                        \
     reservedStub}

namespace {

// The built scene classes in name order, then an end row that is not counted
// (so that the table may hold no class yet).
const ClassDesc classTable[] = {
    SCENE_CLASS_ROW(mecha, Mecha),
    SCENE_CLASS_ROW(overlay, Overlay),
    SCENE_CLASS_ROW(road, Road),
    SCENE_CLASS_ROW(tunnel, Tunnel),
    {},
};

constexpr int kClassCount = int(sizeof(classTable) / sizeof(classTable[0])) - 1;

} // namespace

const ContentDesc productionContent = {
    textureResources, 17, kClassCount > 0 ? classTable : nullptr, kClassCount,
    int(layout::kDataFileSize),
};
