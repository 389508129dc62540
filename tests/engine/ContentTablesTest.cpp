// Name order, table search and the record layouts of the content tables.
#include <vrex/Content.h>
#include <vrex/Engine.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes the string's length, so the key is its bytes alone and needs no terminator.
vrex::StringRef ref(const std::string& s)
{
    return vrex::StringRef(s.data(), s.size());
}

TEST(CompareNames, OrdersBytesAsSignedValues)
{
    struct Case {
        const char* name;
        std::string key;
        int expected; // sign of compareNames(name, key)
    };
    // Bytes compare as signed chars, so 0x80 is -128 and sorts before 'A' (65), and 0xff is -1 and
    // sorts after 0x80.
    const Case cases[] = {
        {"time", "time", 0},
        {"Credits", "cricleAdditive_C_00", -1},     // upper case before lower case
        {"cricleAdditive_C_00", "Credits", 1},
        {"time", "timeScale", -1},                  // a prefix sorts first
        {"timeScale", "time", 1},
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"\x80", "A", -1},                          // 0x80 and up are negative
        {"zzz", "\xff", 1},
        {"\xff", "\x80", 1},                        // -1 > -128
        {"a\xc3\xa9", "a\x7f", -1},
        {"cameraShape1.focalLength", "cameraShape1.focal", 1},
    };
    for (const Case& c : cases) {
        const int got = compareNames(c.name, ref(c.key));
        // Only the sign of compareNames is given by the cases, so the result is reduced to -1, 0
        // or 1.
        const int sign = (got > 0) - (got < 0);
        EXPECT_EQ(sign, c.expected) << "'" << c.name << "' vs '" << c.key << "'";
    }
}

TEST(CompareNames, KeyNeedsNoTerminator)
{
    const char text[] = "timeXYZ";
    // Only the first four bytes of text form the key, so "time" matches although "XYZ" follows;
    // "tim" is a prefix of it and sorts first.
    EXPECT_EQ(compareNames("time", vrex::StringRef(text, 4)), 0);
    EXPECT_LT(compareNames("tim", vrex::StringRef(text, 4)), 0);
}

// A sorted table in the name order: upper case, prefixes, high bytes.
const char* const kSortedNames[] = {
    "\x80start",
    "\xc3\xa9t\xc3\xa9",
    "Credits",
    "Greetings",
    "cameraShape1.focalLength",
    "cameraShape1.projection",
    "cricleAdditive_C_00",
    "time",
    "time2",
    "timeScale",
    "z",
};

// One Float row per name, in the order of kSortedNames; offset += 4 runs before each push, so the
// offsets are 4, 8, 12 and so on.
std::vector<AttributeDesc> attributeTable()
{
    std::vector<AttributeDesc> rows;
    int offset = 0;
    for (const char* name : kSortedNames)
        rows.push_back({name, ValueType::Float, offset += 4, 0});
    return rows;
}

TEST(TableSearch, FixtureIsInNameOrder)
{
    const std::vector<AttributeDesc> rows = attributeTable();
    // The search tests below rely on this strict ascending order of the fixture.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(compareNames(rows[i - 1].name, ref(rows[i].name)), 0) << rows[i].name;
}

TEST(TableSearch, FindsEveryMemberAndNoGap)
{
    const std::vector<AttributeDesc> rows = attributeTable();
    const int count = static_cast<int>(rows.size());
    // Every prefix of the table: each member is found at its row.
    for (int n = 0; n <= count; ++n) {
        for (int i = 0; i < count; ++i) {
            const int expected = i < n ? i : -1;
            EXPECT_EQ(findAttributeDesc(rows.data(), n, ref(rows[i].name)), expected)
                << "table of " << n << ", key " << rows[i].name;
        }
    }
    // Keys that fall in every gap, before the first and after the last row.
    const std::string gaps[] = {
        "",                       // before everything
        "\x7f",                   // after "z"
        "\x80",                   // a prefix of the first row
        "\x80startX",
        "\xc3",
        "Cr",
        "Credits ",
        "Greetings2",
        "cameraShape1.focal",     // stops inside a longer name
        "cameraShape1.focalLengthX",
        "cameraShape1.projectio",
        "credits",                // case differs
        "tim",
        "time1",
        "time3",
        "timeScal",
        "zz",
        "\x7f\x7f",
    };
    for (const std::string& key : gaps)
        EXPECT_EQ(findAttributeDesc(rows.data(), count, ref(key)), -1) << "key '" << key << "'";

    // One key inside every gap: just after row i, before row i + 1.
    for (int i = 0; i < count; ++i) {
        // A trailing 0x01 byte sorts the key just after row i, because a prefix sorts first, and
        // before row i + 1, because 0x01 is below every printable byte; the two assertions confirm
        // this before the search is tried.
        const std::string key = std::string(rows[i].name) + "\x01";
        ASSERT_LT(compareNames(rows[i].name, ref(key)), 0) << key;
        if (i + 1 < count) {
            ASSERT_GT(compareNames(rows[i + 1].name, ref(key)), 0) << key;
        }
        EXPECT_EQ(findAttributeDesc(rows.data(), count, ref(key)), -1) << "after row " << i;
    }
}

TEST(TableSearch, EmptyOrNullTableFindsNothing)
{
    const AttributeDesc row = {"time", ValueType::Float, 0, 0};
    // A null table, a count of 0 and a negative count all find nothing; the same row with count 1
    // is found.
    EXPECT_EQ(findAttributeDesc(nullptr, 0, ref("time")), -1);
    EXPECT_EQ(findAttributeDesc(&row, 0, ref("time")), -1);
    EXPECT_EQ(findAttributeDesc(&row, -3, ref("time")), -1);
    EXPECT_EQ(findAttributeDesc(&row, 1, ref("time")), 0);
}

TEST(TableSearch, FindsClassesByName)
{
    // Zero-initialised, with only the names set, which is all that findClass compares here.
    ClassDesc classes[4] = {};
    const char* names[4] = {"mecha", "overlay", "road", "tunnel"};
    for (int i = 0; i < 4; ++i)
        classes[i].name = names[i];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(findClass(classes, 4, ref(names[i])), i);
    EXPECT_EQ(findClass(classes, 4, ref("Mecha")), -1);
    EXPECT_EQ(findClass(classes, 4, ref("tunnels")), -1);
    EXPECT_EQ(findClass(classes, 4, ref("zebra")), -1);
    // "roadway" cut to four bytes is "road", row 2.
    EXPECT_EQ(findClass(classes, 4, vrex::StringRef("roadway", 4)), 2);
}

TEST(ValueTypes, Codes)
{
    EXPECT_EQ(ValueType::Bool, 0);
    EXPECT_EQ(ValueType::Float, 5);
    EXPECT_EQ(ValueType::Matrix, 9);
    EXPECT_EQ(ValueType::Camera, 10);
    EXPECT_EQ(ValueType::Texture2D, 0x0B);
    // The count goes in the byte above the element type: 3 * 0x100 + 0x0B = 0x30B.
    EXPECT_EQ(ValueType::array(3, ValueType::Texture2D), 0x30B);
}

// The records with 4-byte pointers, as the content format gives their offsets:
// one mirror per record, each pointer a 32-bit word, in the same field order
// as the real record.
using P = uint32_t;
// Each mirror replaces every pointer with a uint32_t, so offsetof on it gives the offsets a
// 4-byte-pointer build would have.
struct ContentDesc32 { P resources; int32_t resourceCount; P classes; int32_t classCount; };
struct ResourceDesc32 { P name; int32_t type, size; P init, destroy, link; };
struct AttributeDesc32 { P name; int32_t type, offset, reserved; };
struct ResourceRef32 { int32_t resource, type, offset; };
struct InputDesc32 { int32_t unused0, offset, count, firstWeight, unused4; };
struct WeightDesc32 { int32_t unused0, id, unused2; };
struct BoundingBox32 { Vec3 center; float centerW; Vec3 size; float sizeW; };
struct ClassDesc32 {
    P name, attributes; int32_t attributeCount; P resourceRefs; int32_t resourceRefCount;
    P inputs; int32_t inputCount; P weights; int32_t weightCount; P extraTable; int32_t extraCount;
    int32_t classDataSize, instanceDataSize;
    P initClass, destroyClass, initInstance, destroyInstance, accumulate, evaluate, getBounds, render,
        reserved;
};
struct RenderContext32 { P front, back, unbind, transparent; };
struct DrawNode32 { P next; float depth; P draw, instanceData; Matrix4 world; };

// One field of one record, seen three ways.
struct Row {
    const char* field;
    size_t mirror;   // offset in the 4-byte-pointer mirror
    size_t expected; // offset the content format gives
    size_t real;     // offset in this build
};

// Stringises the record and field names and pastes 32 onto the record name to reach the mirror;
// ROW(ContentDesc, classes, 8) becomes {"ContentDesc::classes", offsetof(ContentDesc32, classes),
// 8, offsetof(ContentDesc, classes)}.
#define ROW(record, field, expected) \
    {#record "::" #field, offsetof(record##32, field), expected, offsetof(record, field)}

// Rows are grouped by record, and each group's first row has offset 0; FieldOrderMatchesTheMirror
// takes offset 0 as the start of a new record.
const Row kRows[] = {
    ROW(ContentDesc, resources, 0), ROW(ContentDesc, resourceCount, 4),
    ROW(ContentDesc, classes, 8), ROW(ContentDesc, classCount, 12),

    ROW(ResourceDesc, name, 0), ROW(ResourceDesc, type, 4), ROW(ResourceDesc, size, 8),
    ROW(ResourceDesc, init, 12), ROW(ResourceDesc, destroy, 16), ROW(ResourceDesc, link, 20),

    ROW(ClassDesc, name, 0), ROW(ClassDesc, attributes, 4), ROW(ClassDesc, attributeCount, 8),
    ROW(ClassDesc, resourceRefs, 12), ROW(ClassDesc, resourceRefCount, 16),
    ROW(ClassDesc, inputs, 20), ROW(ClassDesc, inputCount, 24), ROW(ClassDesc, weights, 28),
    ROW(ClassDesc, weightCount, 32), ROW(ClassDesc, extraTable, 36), ROW(ClassDesc, extraCount, 40),
    ROW(ClassDesc, classDataSize, 44), ROW(ClassDesc, instanceDataSize, 48),
    ROW(ClassDesc, initClass, 52), ROW(ClassDesc, destroyClass, 56),
    ROW(ClassDesc, initInstance, 60), ROW(ClassDesc, destroyInstance, 64),
    ROW(ClassDesc, accumulate, 68), ROW(ClassDesc, evaluate, 72), ROW(ClassDesc, getBounds, 76),
    ROW(ClassDesc, render, 80), ROW(ClassDesc, reserved, 84),

    ROW(AttributeDesc, name, 0), ROW(AttributeDesc, type, 4), ROW(AttributeDesc, offset, 8),
    ROW(AttributeDesc, reserved, 12),

    ROW(ResourceRef, resource, 0), ROW(ResourceRef, type, 4), ROW(ResourceRef, offset, 8),

    ROW(InputDesc, unused0, 0), ROW(InputDesc, offset, 4), ROW(InputDesc, count, 8),
    ROW(InputDesc, firstWeight, 12), ROW(InputDesc, unused4, 16),

    ROW(WeightDesc, unused0, 0), ROW(WeightDesc, id, 4), ROW(WeightDesc, unused2, 8),

    ROW(BoundingBox, center, 0), ROW(BoundingBox, centerW, 12), ROW(BoundingBox, size, 16),
    ROW(BoundingBox, sizeW, 28),

    ROW(RenderContext, front, 0), ROW(RenderContext, back, 4), ROW(RenderContext, unbind, 8),
    ROW(RenderContext, transparent, 12),

    ROW(DrawNode, next, 0), ROW(DrawNode, depth, 4), ROW(DrawNode, draw, 8),
    ROW(DrawNode, instanceData, 12), ROW(DrawNode, world, 16),
};

#undef ROW

TEST(RecordLayout, FourBytePointerOffsets)
{
    for (const Row& row : kRows)
        EXPECT_EQ(row.mirror, row.expected) << row.field;
}

TEST(RecordLayout, FieldOrderMatchesTheMirror)
{
    // Each record starts with its row at offset 0; within it the real offsets
    // rise in the mirror's order.
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        const Row& row = kRows[i];
        // The first row of kRows is at 0, so kRows[i - 1] is never read for i = 0; a row at 0 is
        // not compared with the previous record's last row.
        if (row.expected == 0)
            EXPECT_EQ(row.real, 0u) << row.field;
        else
            EXPECT_GT(row.real, kRows[i - 1].real) << row.field;
    }
}

TEST(RecordLayout, Sizes)
{
    // The mirrors must total the format's sizes: DrawNode32 is four 4-byte words plus a 64-byte
    // matrix, 16 + 64 = 80.
    EXPECT_EQ(sizeof(ContentDesc32), 16u);
    EXPECT_EQ(sizeof(ResourceDesc32), 24u);
    EXPECT_EQ(sizeof(ClassDesc32), 88u);
    EXPECT_EQ(sizeof(AttributeDesc32), 16u);
    EXPECT_EQ(sizeof(ResourceRef32), 12u);
    EXPECT_EQ(sizeof(InputDesc32), 20u);
    EXPECT_EQ(sizeof(WeightDesc32), 12u);
    EXPECT_EQ(sizeof(BoundingBox32), 32u);
    EXPECT_EQ(sizeof(RenderContext32), 16u);
    EXPECT_EQ(sizeof(DrawNode32), 80u);
    // This build: 8-byte pointers widen the node to 96 bytes and the arena
    // keeps 20,000 of them.
    EXPECT_EQ(sizeof(BoundingBox), 32u);
    // With 8-byte pointers: next at 0, depth at 8 padded to 16, draw at 16, instanceData at 24,
    // the matrix at 32, so 32 + 64 = 96.
    EXPECT_EQ(sizeof(DrawNode), 96u);
    EXPECT_EQ(vrex::Engine::kArenaNodes, 20000);
}

} // namespace
