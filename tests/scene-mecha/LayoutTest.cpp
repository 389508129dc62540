// The mecha's class data and instance data against the content format's
// offsets. The figures are those of a build with 4-byte pointers: a mirror of
// both blocks with 32-bit pointer fields must hit every one of them, and the
// production's own blocks may differ only by the widened pointers.
#include "SceneSupport.h"

#include "content/ProductionContent.h"
#include "scenes/mecha/Mecha.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using MirrorClass = MechaClassDataT<uint32_t>;
using MirrorInstance = MechaInstanceDataT<InstanceHead<14, uint32_t>, uint32_t>;

using testsupport::expectMirrorCurveRows;
using testsupport::expectSceneClassRow;
using testsupport::kPointerGrowth;

// Shorthand for offsetof that keeps the rows below to one line each.
#define AT(Type, member) offsetof(Type, member)

TEST(MechaLayout, ClassDataRows) {
    // Nine curves lead the block. vertexBuffer follows at 0x48, which with 4-byte pointers is 9
    // curves of 8 bytes each.
    expectMirrorCurveRows(AT(MirrorClass, curves), 9);
    EXPECT_EQ(AT(MirrorClass, vertexBuffer), 0x48u);
    EXPECT_EQ(AT(MirrorClass, indexBuffer), 0x4Cu);
    // Programs 0 to 3 are 16 bytes apart. Programs 4 and 6 take 12 (0x90 to 0x9C), being the kind
    // without a material location.
    EXPECT_EQ(AT(MirrorClass, program0), 0x50u);
    EXPECT_EQ(AT(MirrorClass, program1), 0x60u);
    EXPECT_EQ(AT(MirrorClass, program2), 0x70u);
    EXPECT_EQ(AT(MirrorClass, program3), 0x80u);
    EXPECT_EQ(AT(MirrorClass, program4), 0x90u);
    EXPECT_EQ(AT(MirrorClass, program5), 0x9Cu);
    EXPECT_EQ(AT(MirrorClass, program6), 0xACu);
    EXPECT_EQ(AT(MirrorClass, program7), 0xB8u);
    // 0xB8 + 16 = 0xC8 = 200, so program7 ends the block with no padding.
    EXPECT_EQ(sizeof(MirrorClass), 200u);
    // The object-row locations the draw functions read.
    EXPECT_EQ(AT(MirrorClass, program0.objectLocation), 0x5Cu);
    EXPECT_EQ(AT(MirrorClass, program1.objectLocation), 0x6Cu);
    EXPECT_EQ(AT(MirrorClass, program2.objectLocation), 0x7Cu);
    EXPECT_EQ(AT(MirrorClass, program3.objectLocation), 0x8Cu);
    EXPECT_EQ(AT(MirrorClass, program4.objectLocation), 0x98u);
    EXPECT_EQ(AT(MirrorClass, program5.objectLocation), 0xA8u);
    EXPECT_EQ(AT(MirrorClass, program6.objectLocation), 0xB4u);
    EXPECT_EQ(AT(MirrorClass, program7.objectLocation), 0xC4u);
    // materialLocation sits 8 bytes in (0x50 + 8 = 0x58); the checks cover the first and last lit
    // programs.
    EXPECT_EQ(AT(MirrorClass, program0.materialLocation), 0x58u);
    EXPECT_EQ(AT(MirrorClass, program7.materialLocation), 0xC0u);
}

TEST(MechaLayout, InstanceDataRows) {
    using I = MirrorInstance;
    // The class data pointer opens the instance. With a 4-byte pointer the camera matrices start
    // at 4 and run 64 bytes each (0x04 to 0x44 to 0x84).
    EXPECT_EQ(AT(I, head.classData), 0x000u);
    EXPECT_EQ(AT(I, head.camera.parentMatrix), 0x004u);
    EXPECT_EQ(AT(I, head.camera.worldMatrix), 0x044u);
    EXPECT_EQ(AT(I, head.camera.visibility), 0x084u);
    EXPECT_EQ(AT(I, head.camera.farClipPlane), 0x088u);
    EXPECT_EQ(AT(I, head.camera.horizontalFilmOffset), 0x08Cu);
    EXPECT_EQ(AT(I, head.camera.verticalFilmOffset), 0x090u);
    EXPECT_EQ(AT(I, head.camera.horizontalFilmAperture), 0x094u);
    EXPECT_EQ(AT(I, head.camera.verticalFilmAperture), 0x098u);
    EXPECT_EQ(AT(I, head.camera.focalLength), 0x09Cu);
    EXPECT_EQ(AT(I, head.camera.nearClipPlane), 0x0A0u);
    EXPECT_EQ(AT(I, head.camera.projection), 0x0A4u);
    // The slots run from 0xC4 to time at 0xFC, which is 56 bytes: the 14 four-byte slots of
    // InstanceHead<14, uint32_t>.
    EXPECT_EQ(AT(I, head.textureSlots), 0x0C4u);
    EXPECT_EQ(AT(I, head.time), 0x0FCu);
    EXPECT_EQ(AT(I, inputs0), 0x100u);
    EXPECT_EQ(AT(I, unused0), 0x918u);
    EXPECT_EQ(AT(I, uniforms0), 0x91Cu);
    EXPECT_EQ(AT(I, objects), 0x10C4u);
    EXPECT_EQ(AT(I, boxes), 0x16E0u);
    EXPECT_EQ(AT(I, evaluationCount), 0x18A8u);
    EXPECT_EQ(AT(I, unused1), 0x18ACu);
    EXPECT_EQ(sizeof(I), 6328u);
}

// The material table of the inputs: record, textures, lights A/B/C, the
// visible byte of light A, the reflection (0 for none).
struct InputsRow {
    // One row per material's inputs. Offsets are measured from the instance start, and size is the
    // record's sizeof.
    size_t at, lightA, lightB, lightC, visibleA, reflection, size;
};

TEST(MechaLayout, MaterialInputsRows) {
    using I = MirrorInstance;
// Builds each row from one material's members. Materials without a reflection pass 0, because they
// have no such member to name.
#define INPUTS_ROW(m, reflection)                                                               \
    {AT(I, inputs##m), AT(I, inputs##m.lights[0]), AT(I, inputs##m.lights[1]),                 \
     AT(I, inputs##m.lights[2]), AT(I, inputs##m.lights[0].visible), reflection,               \
     sizeof(I::inputs##m)}
    const InputsRow rows[8] = {
        INPUTS_ROW(0, AT(I, inputs0.reflection)), INPUTS_ROW(1, AT(I, inputs1.reflection)),
        INPUTS_ROW(2, AT(I, inputs2.reflection)), INPUTS_ROW(3, AT(I, inputs3.reflection)),
        INPUTS_ROW(4, 0),                         INPUTS_ROW(5, AT(I, inputs5.reflection)),
        INPUTS_ROW(6, 0),                         INPUTS_ROW(7, AT(I, inputs7.reflection)),
    };
#undef INPUTS_ROW
    // Light A follows 4 bytes per texture: material 0 has 0x100 + 2 * 4 = 0x108. Lights are 0x44
    // apart, and visible sits at light + 0x40.
    const InputsRow want[8] = {
        {0x100, 0x108, 0x14C, 0x190, 0x148, 0x1D4, 4 * 2 + 268},
        {0x214, 0x220, 0x264, 0x2A8, 0x260, 0x2EC, 4 * 3 + 268},
        {0x32C, 0x330, 0x374, 0x3B8, 0x370, 0x3FC, 4 * 1 + 268},
        {0x43C, 0x440, 0x484, 0x4C8, 0x480, 0x50C, 4 * 1 + 268},
        {0x54C, 0x550, 0x594, 0x5D8, 0x590, 0, 4 * 1 + 204},
        {0x61C, 0x620, 0x664, 0x6A8, 0x660, 0x6EC, 4 * 1 + 268},
        {0x72C, 0x730, 0x774, 0x7B8, 0x770, 0, 4 * 1 + 204},
        {0x7FC, 0x80C, 0x850, 0x894, 0x84C, 0x8D8, 4 * 4 + 268},
    };
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE("material " + std::to_string(m));
        EXPECT_EQ(rows[m].at, want[m].at);
        EXPECT_EQ(rows[m].lightA, want[m].lightA);
        EXPECT_EQ(rows[m].lightB, want[m].lightB);
        EXPECT_EQ(rows[m].lightC, want[m].lightC);
        EXPECT_EQ(rows[m].visibleA, want[m].visibleA);
        EXPECT_EQ(rows[m].reflection, want[m].reflection);
        EXPECT_EQ(rows[m].size, want[m].size);
    }
}

// The uniform blocks: block, material vectors, textures, view and list head
// (0 where the format has none).
struct UniformsRow {
    // Offsets into one uniform block. The list column is the material's opaque list head, when
    // there is one.
    size_t at, material, textures, view, list;
};

TEST(MechaLayout, MaterialUniformsRows) {
    using I = MirrorInstance;
    const UniformsRow rows[8] = {
        {AT(I, uniforms0), AT(I, uniforms0.material), AT(I, uniforms0.textures),
         AT(I, uniforms0.view), AT(I, opaqueList0)},
        {AT(I, uniforms1), AT(I, uniforms1.material), AT(I, uniforms1.textures),
         AT(I, uniforms1.view), AT(I, opaqueList1)},
        {AT(I, uniforms2), AT(I, uniforms2.material), AT(I, uniforms2.textures),
         AT(I, uniforms2.view), 0},
        {AT(I, uniforms3), AT(I, uniforms3.material), AT(I, uniforms3.textures),
         AT(I, uniforms3.view), AT(I, opaqueList3)},
        {AT(I, uniforms4), 0, AT(I, uniforms4.textures), AT(I, uniforms4.view), 0},
        {AT(I, uniforms5), AT(I, uniforms5.material), AT(I, uniforms5.textures),
         AT(I, uniforms5.view), 0},
        {AT(I, uniforms6), 0, AT(I, uniforms6.textures), AT(I, uniforms6.view), 0},
        {AT(I, uniforms7), AT(I, uniforms7.material), AT(I, uniforms7.textures),
         AT(I, uniforms7.view), AT(I, opaqueList7)},
    };
    // Material vectors sit 0x40 into the block and textures 0x90 after them. The view follows 4
    // bytes per texture (0x9EC + 8 = 0x9F4), and the list head comes 0x40 after the view.
    const UniformsRow want[8] = {
        {0x91C, 0x95C, 0x9EC, 0x9F4, 0xA34},  {0xA38, 0xA78, 0xB08, 0xB14, 0xB54},
        {0xB58, 0xB98, 0xC28, 0xC2C, 0},      {0xC6C, 0xCAC, 0xD3C, 0xD40, 0xD80},
        {0xD84, 0, 0xDC4, 0xDC8, 0},          {0xE08, 0xE48, 0xED8, 0xEDC, 0},
        {0xF1C, 0, 0xF5C, 0xF60, 0},          {0xFA0, 0xFE0, 0x1070, 0x1080, 0x10C0},
    };
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE("material " + std::to_string(m));
        EXPECT_EQ(rows[m].at, want[m].at);
        EXPECT_EQ(rows[m].material, want[m].material);
        EXPECT_EQ(rows[m].textures, want[m].textures);
        EXPECT_EQ(rows[m].view, want[m].view);
        EXPECT_EQ(rows[m].list, want[m].list);
    }
}

TEST(MechaLayout, ObjectAndBoxRecords) {
    using I = MirrorInstance;
    // The visit table's ObjectState offsets, in record order.
    const size_t objects[23] = {0x10C4, 0x1108, 0x114C, 0x1190, 0x11D4, 0x1218, 0x125C, 0x12A0,
                                0x12E4, 0x1328, 0x136C, 0x13B0, 0x13F4, 0x1438, 0x147C, 0x14C0,
                                0x1504, 0x1548, 0x158C, 0x15D0, 0x1614, 0x1658, 0x169C};
    // Records are 0x44 bytes apart, and each world lies 4 bytes into its record.
    for (size_t k = 0; k < 23; ++k) {
        SCOPED_TRACE("object " + std::to_string(k));
        EXPECT_EQ(AT(I, objects) + k * sizeof(ObjectState), objects[k]);
        EXPECT_EQ(AT(I, objects) + k * sizeof(ObjectState) + offsetof(ObjectState, world),
                  objects[k] + 4);
    }
    // The box centres render reads for the eleven transparent objects.
    const struct {
        size_t box, center;
    } centers[11] = {{2, 0x1710},  {3, 0x1728},  {5, 0x1758},  {6, 0x1770},
                     {7, 0x1788},  {9, 0x17B8},  {11, 0x17E8}, {12, 0x1800},
                     {13, 0x1818}, {14, 0x1830}, {15, 0x1848}};
    // Boxes are 24 bytes apart with the centre first, so box 2's centre is 0x16E0 + 2 * 24 =
    // 0x1710.
    for (const auto& c : centers)
        EXPECT_EQ(AT(I, boxes) + c.box * sizeof(ObjectBox) + offsetof(ObjectBox, center),
                  c.center)
            << "box " << c.box;
    EXPECT_EQ(offsetof(ObjectBox, size), 12u);
}

// The production's blocks: the mirror's order with 8-byte pointers.
TEST(MechaLayout, ProductionBlocksWidenOnlyThePointers) {
    // The nine curves hold all 18 pointers of the class data. All of them come before program7, so
    // its offset grows by the same 18 steps as the size.
    EXPECT_EQ(sizeof(MechaClassData), 200 + 18 * kPointerGrowth);
    EXPECT_EQ(offsetof(MechaClassData, program7), 0xB8 + 18 * kPointerGrowth);
    using I = MechaInstanceData;
    // Each offset grows by one kPointerGrowth per pointer before it. The size grows by the same
    // five as objects, so no pointer follows objects.
    EXPECT_EQ(offsetof(I, head.textureSlots), 0xC4 + kPointerGrowth);
    EXPECT_EQ(offsetof(I, uniforms0), 0x91C + kPointerGrowth);
    EXPECT_EQ(offsetof(I, uniforms1), 0xA38 + 2 * kPointerGrowth);
    EXPECT_EQ(offsetof(I, uniforms2), 0xB58 + 3 * kPointerGrowth);
    EXPECT_EQ(offsetof(I, uniforms4), 0xD84 + 4 * kPointerGrowth);
    EXPECT_EQ(offsetof(I, objects), 0x10C4 + 5 * kPointerGrowth);
    EXPECT_EQ(sizeof(I), 6328 + 5 * kPointerGrowth);
    EXPECT_EQ(alignof(MechaClassData), 4u) << "class data sits 4-byte aligned in its block";
}

TEST(MechaLayout, ClassRowInTheProductionContent) {
    // The class is looked up by name in the production content. The checks that follow pin its row
    // to the mecha's own functions and block sizes.
    int row = findClass(productionContent.classes, productionContent.classCount,
                        vrex::StringRef("mecha", 5));
    ASSERT_EQ(row, 0) << "\"mecha\" sorts first";
    const ClassDesc& c = productionContent.classes[row];
    EXPECT_STREQ(c.name, "mecha");
    EXPECT_EQ(c.attributeCount, 12);
    EXPECT_EQ(c.resourceRefCount, 14);
    expectSceneClassRow(c);
    EXPECT_EQ(c.classDataSize, int(sizeof(MechaClassData)));
    EXPECT_EQ(c.instanceDataSize, int(sizeof(MechaInstanceData)));
    EXPECT_EQ(c.initClass, &mechaInitClass);
    EXPECT_EQ(c.destroyClass, &mechaDestroyClass);
    EXPECT_EQ(c.initInstance, &mechaInitInstance);
    EXPECT_EQ(c.evaluate, &mechaEvaluate);
    EXPECT_EQ(c.getBounds, &mechaGetBounds);
    EXPECT_EQ(c.render, &mechaRender);
    // The attribute and slot offsets are those of the instance data.
    int time = findAttributeDesc(c.attributes, c.attributeCount, vrex::StringRef("time", 4));
    ASSERT_GE(time, 0);
    // The time attribute must write to the instance's head.time field.
    EXPECT_EQ(c.attributes[time].offset, int(offsetof(MechaInstanceData, head.time)));
    // Every resource reference must land inside the texture slots, between textureSlots and time.
    for (int r = 0; r < c.resourceRefCount; ++r) {
        int offset = c.resourceRefs[r].offset;
        EXPECT_GE(offset, int(offsetof(MechaInstanceData, head.textureSlots)));
        EXPECT_LT(offset, int(offsetof(MechaInstanceData, head.time)));
    }
    // Names must ascend strictly, so the table holds no duplicates and keeps "mecha" at row 0.
    for (int k = 1; k < productionContent.classCount; ++k)
        EXPECT_LT(std::strcmp(productionContent.classes[k - 1].name,
                              productionContent.classes[k].name),
                  0);
}

} // namespace
