// The content tables against the content format's figures. The figures are
// those of a build with 4-byte pointers: the tables are rebuilt over mirror
// heads whose pointer fields are 32-bit, and the production's own tables must
// differ from the mirror only by the widening of the class-data pointer.
#include "SceneSupport.h"

#include "Layout.h"
#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "content/SceneCommon.h"
#include "content/Textures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using MirrorMecha = InstanceHead<14, uint32_t>;
using MirrorOverlay = InstanceHead<6, uint32_t>;
using MirrorRoad = InstanceHead<3, uint32_t>;
using MirrorTunnel = TunnelInstanceHeadT<uint32_t>;

// This is how many bytes a pointer adds over 4: 4 on a 64-bit build and 0 on a 32-bit one. Every
// production offset past the class-data pointer must equal the mirror's offset plus this.
constexpr int kWidening = int(sizeof(void*)) - 4;

// One expected attribute row: its name, type code and byte offset in the mirror head.
struct AttributeRow {
    const char* name;
    int type;
    int offset; // 0 for "time": per class
};

// There are twelve rows in the order the tables must have. "time" has no shared offset, because
// each class places it just after its own texture slots.
const AttributeRow kAttributeRows[12] = {
    {"cameraShape1.farClipPlane", 5, 0x88},
    {"cameraShape1.focalLength", 5, 0x9C},
    {"cameraShape1.horizontalFilmAperture", 5, 0x94},
    {"cameraShape1.horizontalFilmOffset", 5, 0x8C},
    {"cameraShape1.nearClipPlane", 5, 0xA0},
    {"cameraShape1.parentMatrix[0]", 9, 0x04},
    {"cameraShape1.projection", 10, 0xA4},
    {"cameraShape1.verticalFilmAperture", 5, 0x98},
    {"cameraShape1.verticalFilmOffset", 5, 0x90},
    {"cameraShape1.visibility", 0, 0x84},
    {"cameraShape1.worldMatrix[0]", 9, 0x44},
    {"time", 5, 0},
};

// Mirror rows must match name, type and offset exactly and have reserved 0. Production rows keep
// the name and type, with the offset moved by kWidening. For example, mecha's "time" must sit at
// 0xFC in the mirror and at 0x100 on a 64-bit build.
void checkAttributes(const char* cls, const std::array<AttributeDesc, 12>& mirror,
                     const std::array<AttributeDesc, 12>& production, int timeOffset) {
    for (int i = 0; i < 12; ++i) {
        const AttributeRow& want = kAttributeRows[i];
        // An offset of 0 marks the per-class row, which takes the offset the caller passes.
        int offset = want.offset != 0 ? want.offset : timeOffset;
        SCOPED_TRACE(std::string(cls) + " " + want.name);
        EXPECT_STREQ(mirror[i].name, want.name);
        EXPECT_EQ(mirror[i].type, want.type);
        EXPECT_EQ(mirror[i].offset, offset);
        EXPECT_EQ(mirror[i].reserved, 0);
        EXPECT_STREQ(production[i].name, want.name);
        EXPECT_EQ(production[i].type, want.type);
        EXPECT_EQ(production[i].offset, offset + kWidening);
        // From the second row on, each name must sort strictly after the one before under
        // compareNames, so a duplicate name also fails.
        if (i > 0) {
            EXPECT_LT(compareNames(production[i - 1].name,
                                   vrex::StringRef(production[i].name,
                                                   int(std::strlen(production[i].name)))),
                      0);
        }
    }
}

// The time offsets are 0xC4 plus 4 bytes per texture slot. Mecha: 0xC4 + 14 * 4 = 0xFC. Overlay:
// 0xC4 + 6 * 4 = 0xDC. Road: 0xC4 + 3 * 4 = 0xD0. These are the last word of each mirror head's
// size below.
TEST(ContentLayout, AttributeTablesMatchTheFormat) {
    checkAttributes("mecha", attributeTable<MirrorMecha>(), mechaAttributes, 0xFC);
    checkAttributes("overlay", attributeTable<MirrorOverlay>(), overlayAttributes, 0xDC);
    checkAttributes("road", attributeTable<MirrorRoad>(), roadAttributes, 0xD0);
    checkAttributes("tunnel", attributeTable<MirrorTunnel>(), tunnelAttributes, 0xDC);
}

// The camera block starts at 0x04, right after the 4-byte class-data pointer. Every mirror head
// puts its texture slots at 0xC4.
TEST(ContentLayout, CameraBlockAndHeads) {
    EXPECT_EQ(offsetof(MirrorMecha, camera), 0x04u);
    EXPECT_EQ(offsetof(MirrorMecha, camera) + offsetof(CameraBlock, projection), 0xA4u);
    EXPECT_EQ(offsetof(MirrorMecha, textureSlots), 0xC4u);
    EXPECT_EQ(offsetof(MirrorOverlay, textureSlots), 0xC4u);
    EXPECT_EQ(offsetof(MirrorRoad, textureSlots), 0xC4u);
    EXPECT_EQ(offsetof(MirrorTunnel, textureSlots), 0xC4u);
    // The tunnel head's last slot at 0xE0 ends the head at its 0xE4 size, while "time" sits at
    // 0xDC.
    EXPECT_EQ(offsetof(MirrorTunnel, lastTextureSlot), 0xE0u);
    EXPECT_EQ(sizeof(MirrorMecha), 0x100u);
    EXPECT_EQ(sizeof(MirrorOverlay), 0xE0u);
    EXPECT_EQ(sizeof(MirrorRoad), 0xD4u);
    EXPECT_EQ(sizeof(MirrorTunnel), 0xE4u);
    // In production only the class-data pointer widens, so the first slot moves by exactly
    // kWidening.
    EXPECT_EQ(offsetof(MechaInstanceHead, textureSlots), 0xC4u + kWidening);
    // 4-byte packing: a wider pointer moves what follows by its widening only,
    // with no tail padding before the class's own fields.
    EXPECT_EQ(alignof(OverlayInstanceHead), 4u);
    // With 4-byte alignment, the heads gain no padding when a pointer grows. That is why each
    // production size is the mirror size plus kWidening.
    EXPECT_EQ(alignof(CurveRef), 4u);
    EXPECT_EQ(sizeof(MechaInstanceHead), 0x100u + kWidening);
    EXPECT_EQ(sizeof(OverlayInstanceHead), 0xE0u + kWidening);
    EXPECT_EQ(sizeof(RoadInstanceHead), 0xD4u + kWidening);
    EXPECT_EQ(sizeof(TunnelInstanceHead), 0xE4u + kWidening);
    EXPECT_EQ(sizeof(CurveRef), 2 * sizeof(void*));
}

// An expected reference row: the resource index, its type code and the slot offset in the mirror
// head.
struct RefRow {
    int resource, type, offset;
};

// The ASSERT stops the check before want is indexed past its end. Each mirror row must match
// exactly and each production offset must be shifted by kWidening. The row's type must also equal
// that of textureResources[resource], so a row that points at the wrong kind of resource fails.
template <size_t N>
void checkRefs(const char* cls, const std::array<ResourceRef, N>& mirror,
               const std::array<ResourceRef, N>& production, const std::vector<RefRow>& want) {
    ASSERT_EQ(want.size(), N) << cls;
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(std::string(cls) + " row " + std::to_string(i));
        EXPECT_EQ(mirror[i].resource, want[i].resource);
        EXPECT_EQ(mirror[i].type, want[i].type);
        EXPECT_EQ(mirror[i].offset, want[i].offset);
        EXPECT_EQ(production[i].resource, want[i].resource);
        EXPECT_EQ(production[i].type, want[i].type);
        EXPECT_EQ(production[i].offset, want[i].offset + kWidening);
        // Every row is linked: its type is its resource's.
        EXPECT_EQ(textureResources[want[i].resource].type, want[i].type);
    }
}

TEST(ContentLayout, ResourceReferenceTablesMatchTheFormat) {
    // These are mecha's 14 slots at 0xC4..0xF8, four bytes apart, not listed in slot order.
    // Resource 4 fills three slots, and resources 5 and 8 fill two each.
    checkRefs("mecha", mechaResourceRefTable<MirrorMecha>(), mechaResourceRefs,
              {{7, 11, 0xD8}, {4, 11, 0xE4}, {11, 11, 0xC8}, {4, 11, 0xCC}, {10, 11, 0xD0},
               {5, 11, 0xDC}, {13, 11, 0xE0}, {3, 11, 0xE8}, {2, 11, 0xD4}, {4, 11, 0xC4},
               {9, 11, 0xF0}, {5, 11, 0xEC}, {8, 11, 0xF4}, {8, 11, 0xF8}});
    // Resource 12 has type 0x30B, the only resource of that type in ResourceTable. Resource 13
    // fills two overlay slots.
    checkRefs("overlay", overlayResourceRefTable<MirrorOverlay>(), overlayResourceRefs,
              {{12, 0x30B, 0xC4}, {13, 11, 0xD8}, {13, 11, 0xD4}, {0, 11, 0xD0}});
    checkRefs("road", roadResourceRefTable<MirrorRoad>(), roadResourceRefs,
              {{5, 11, 0xC4}, {2, 11, 0xCC}, {1, 11, 0xC8}});
    // Tunnel's seven slots run from 0xC4 to 0xE0, the last being lastTextureSlot.
    checkRefs("tunnel", tunnelResourceRefTable<MirrorTunnel>(), tunnelResourceRefs,
              {{15, 11, 0xC8}, {14, 11, 0xC4}, {16, 11, 0xCC}, {6, 11, 0xD0}, {5, 11, 0xE0},
               {7, 11, 0xD8}, {4, 11, 0xD4}});
}

// Building blocks of class data and instance data, against the format's
// record sizes (4-byte pointers in the mirror).
TEST(ContentLayout, RecordSizes) {
    // In the mirror a curve reference is two 4-byte pointers.
    EXPECT_EQ(sizeof(CurveRefT<uint32_t>), 8u);
    EXPECT_EQ(sizeof(MaterialProgram), 16u);
    EXPECT_EQ(sizeof(MaterialProgramNoVectors), 12u);
    // Mecha class data: 9 curves, 2 buffers, six 4-word and two 3-word programs.
    EXPECT_EQ(9 * sizeof(CurveRefT<uint32_t>) + 8 + 6 * sizeof(MaterialProgram) +
                  2 * sizeof(MaterialProgramNoVectors),
              200u);
    // LightState is 68 bytes, and its visible flag is the last 4-byte word at 0x40.
    EXPECT_EQ(sizeof(LightState), 68u);
    EXPECT_EQ(offsetof(LightState, visible), 0x40u);
    EXPECT_EQ(sizeof(ObjectState), 68u);
    EXPECT_EQ(offsetof(ObjectState, world), 4u);
    EXPECT_EQ(sizeof(ObjectBox), 24u);
    // The overlay's two uniform blocks: 0x138..0x1CB and 0x1D4..0x29F.
    using Uniforms0 = MaterialUniforms<1, 1>;
    using Uniforms1 = MaterialUniforms<4, 3>;
    // Uniforms0 at 0x138 with size 0x94 ends at 0x1CB. Uniforms1 at 0x1D4 with size 204 (0xCC)
    // ends at 0x29F. This matches the ranges named above.
    EXPECT_EQ(offsetof(Uniforms0, material), 0x40u);
    EXPECT_EQ(offsetof(Uniforms0, textures), 0x50u);
    EXPECT_EQ(offsetof(Uniforms0, view), 0x54u);
    EXPECT_EQ(sizeof(Uniforms0), 0x94u);
    EXPECT_EQ(offsetof(Uniforms1, textures), 0x80u);
    EXPECT_EQ(offsetof(Uniforms1, view), 0x8Cu);
    EXPECT_EQ(sizeof(Uniforms1), 204u);
    // A lambert block has no material vectors.
    EXPECT_EQ(sizeof(MaterialUniforms<0, 1>), 132u);
    // Mecha's MaterialInputs: 4T + 204 (lambert) or 4T + 268 (phong).
    EXPECT_EQ(sizeof(MaterialInputs<1, 3>), 4u + 204u);
    EXPECT_EQ(sizeof(ReflectingMaterialInputs<2, 3>), 8u + 268u);
}

// All 17 resources are checked against one expected table. Only "overlay.#" differs, with type
// 0x30B, size 12 and the *3 destroy and link functions.
TEST(ContentLayout, ResourceTable) {
    struct Row {
        const char* name;
        int type, size;
        ResourceInitFunc init;
        ResourceDestroyFunc destroy;
        ResourceLinkFunc link;
    };
    const Row want[17] = {
        {"Credits", 11, 4, textureInitCredits, textureDestroy1, textureLink1},
        {"Greetings", 11, 4, textureInitGreetings, textureDestroy1, textureLink1},
        {"cricleAdditive_C_00", 11, 4, textureInitCricleAdditiveC00, textureDestroy1, textureLink1},
        {"enviroment_C_00", 11, 4, textureInitEnviromentC00, textureDestroy1, textureLink1},
        {"enviroment_C_01", 11, 4, textureInitEnviromentC01, textureDestroy1, textureLink1},
        {"enviroment_C_02", 11, 4, textureInitEnviromentC02, textureDestroy1, textureLink1},
        {"enviroment_C_03", 11, 4, textureInitEnviromentC03, textureDestroy1, textureLink1},
        {"mechObjectA_N_00", 11, 4, textureInitMechObjectAN00, textureDestroy1, textureLink1},
        {"mechObjectB_G_00", 11, 4, textureInitMechObjectBG00, textureDestroy1, textureLink1},
        {"mechObjectB_N_00", 11, 4, textureInitMechObjectBN00, textureDestroy1, textureLink1},
        {"mechObjectC_G_00", 11, 4, textureInitMechObjectCG00, textureDestroy1, textureLink1},
        {"mechObjectC_N_00", 11, 4, textureInitMechObjectCN00, textureDestroy1, textureLink1},
        {"overlay.#", 0x30B, 12, textureInitOverlay, textureDestroy3, textureLink3},
        {"ringAdditive_C_00", 11, 4, textureInitRingAdditiveC00, textureDestroy1, textureLink1},
        {"tunneltile_C_00", 11, 4, textureInitTunneltileC00, textureDestroy1, textureLink1},
        {"tunneltile_N_00", 11, 4, textureInitTunneltileN00, textureDestroy1, textureLink1},
        {"tunneltile_S_00", 11, 4, textureInitTunneltileS00, textureDestroy1, textureLink1},
    };
    // These ASSERTs stop the test before the loop indexes a short table. checkRefs reads
    // textureResources by index, so it must be this same array.
    ASSERT_EQ(productionContent.resourceCount, 17);
    ASSERT_EQ(productionContent.resources, textureResources);
    for (int i = 0; i < 17; ++i) {
        const ResourceDesc& r = productionContent.resources[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(r.name, want[i].name);
        EXPECT_EQ(r.type, want[i].type);
        EXPECT_EQ(r.size, want[i].size);
        EXPECT_EQ(r.init, want[i].init);
        EXPECT_EQ(r.destroy, want[i].destroy);
        EXPECT_EQ(r.link, want[i].link);
        // The names must ascend under compareNames, the same ordering rule that the attribute
        // tables follow.
        if (i > 0) {
            EXPECT_LT(compareNames(want[i - 1].name,
                                   vrex::StringRef(r.name, int(std::strlen(r.name)))),
                      0);
        }
    }
    // The whole data file's size, which the production content declares.
    EXPECT_EQ(productionContent.dataSize, 29310264);
}

// The texel regions follow one another without gaps up to 0x12AB000.
TEST(ContentLayout, TexelRegions) {
    // Each image must start where the previous one ended: the offset is the running sum of width *
    // height * bytesPerTexel. The images are then followed directly by the mecha vertices at
    // 0x12AB000.
    uint32_t offset = 0;
    for (const TextureImage& image : textureImages) {
        SCOPED_TRACE(image.resource);
        EXPECT_EQ(image.offset, offset);
        offset += uint32_t(image.width * image.height * image.bytesPerTexel);
    }
    EXPECT_EQ(offset, 0x12AB000u);
    EXPECT_EQ(offset, layout::kMechaVertexOffset);
    // Images 12..14 are three consecutive regions of 0x240000 bytes each.
    EXPECT_EQ(textureImages[12].offset, 0x94B000u);
    EXPECT_EQ(textureImages[13].offset, 0x94B000u + 0x240000u);
    EXPECT_EQ(textureImages[14].offset, 0x94B000u + 2 * 0x240000u);
    // Only "Credits" and the three overlay images are clamped.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(textureImages[i].mipmapped, !(i == 0 || (i >= 12 && i <= 14))) << i;
}

// k only moves forward, so each class must appear later in names than the one before it. An
// unknown class or one out of order runs k up to 4 and stops the test.
TEST(ContentLayout, ClassTableIsSortedAndComplete) {
    const char* names[] = {"mecha", "overlay", "road", "tunnel"};
    int classCount = productionContent.classCount;
    ASSERT_LE(classCount, 4);
    int k = 0;
    for (int i = 0; i < classCount; ++i) {
        const ClassDesc& c = productionContent.classes[i];
        while (k < 4 && std::strcmp(names[k], c.name) != 0)
            ++k;
        ASSERT_LT(k, 4) << "unknown or misplaced class " << c.name;
        EXPECT_EQ(c.attributeCount, 12);
        testsupport::expectSceneClassRow(c);
        // Both data sizes must be whole 4-byte words.
        EXPECT_EQ(c.instanceDataSize % 4, 0);
        EXPECT_EQ(c.classDataSize % 4, 0);
    }
    EXPECT_EQ(reservedStub(), -1);
}

// The objects whose indices the classes check at creation are the ones the
// data file generator writes: the same arrays, ranges and index widths.
TEST(ContentLayout, CheckedMeshesAreTheGeneratedOnes) {
    // Pairs a class's checked-mesh table with the generator's vertex and index region ids, by
    // reference to the layout constants.
    struct ClassRegions {
        const layout::ClassMeshes& meshes;
        datagen::RegionId vertices, indices;
    };
    const ClassRegions classes[] = {
        {layout::kMechaMeshes, datagen::RegionMechaVertices, datagen::RegionMechaIndices},
        {layout::kOverlayMeshes, datagen::RegionOverlayVertices, datagen::RegionOverlayIndices},
        {layout::kRoadMeshes, datagen::RegionRoadVertices, datagen::RegionRoadIndices},
        {layout::kTunnelMeshes, datagen::RegionTunnelVertices, datagen::RegionTunnelIndices},
    };
    int total = 0;
    // Each class's regions must be exactly the generator's, and together the classes must hold
    // every generated object.
    for (const ClassRegions& c : classes) {
        EXPECT_EQ(c.meshes.vertexRegionOffset, datagen::kRegions[c.vertices].offset);
        EXPECT_EQ(c.meshes.vertexRegionSize, datagen::kRegions[c.vertices].size);
        EXPECT_EQ(c.meshes.indexRegionOffset, datagen::kRegions[c.indices].offset);
        EXPECT_EQ(c.meshes.indexRegionSize, datagen::kRegions[c.indices].size);
        total += c.meshes.objectCount;
    }
    EXPECT_EQ(total, datagen::kMeshObjectCount);
    // For each generated object, the class is found through its index region. Within that class,
    // the object is matched by its index offset, and its vertex offset, record size, counts and
    // index width must then agree.
    for (const datagen::MeshObject& g : datagen::kMeshObjects) {
        SCOPED_TRACE(g.name);
        const layout::MeshObject* found = nullptr;
        for (const ClassRegions& c : classes) {
            if (c.indices != g.indexRegion)
                continue;
            EXPECT_EQ(c.vertices, g.vertexRegion);
            for (int k = 0; k < c.meshes.objectCount; ++k)
                if (c.meshes.objects[k].indexOffset == g.indexOffset)
                    found = &c.meshes.objects[k];
        }
        ASSERT_NE(found, nullptr) << "no checked object has this index range";
        EXPECT_EQ(found->vertexOffset, g.vertexOffset);
        EXPECT_EQ(found->recordSize, uint32_t(g.recordSize));
        EXPECT_EQ(found->vertexCount, uint32_t(g.vertexCount));
        EXPECT_EQ(found->indexCount, uint32_t(g.indexCount));
        EXPECT_EQ(found->indexBytes, uint32_t(g.indexWidth));
    }
}

} // namespace
