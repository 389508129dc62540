// Engine tables without GL: files, groups, instances, bindings, accessors and
// evaluation, over a recording content file made from a temporary data file.
#include "RecordingContent.h"
#include "EngineTestSupport.h"

#include <vrex/CameraProjection.h>
#include <vrex/Engine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace enginetest;

namespace {

// One logged call to a class's instance function, with the arguments the test checks.
struct InstanceCall {
    std::string what;
    const void* data;
    int id;
    const float* input;
    float param;
    float weight;
};

std::vector<InstanceCall>& instanceCalls()
{
    // A single shared log that SetUp and TearDown clear.
    static std::vector<InstanceCall> calls;
    return calls;
}

// Instance data of "Box": word 0 class data (by initInstance), a float scale
// at 4, time at 8, a matrix at 16, the camera at 80, resource slots from 112.
constexpr int kBoxDataSize = 160;

void boxInitInstance(const void* classData, void* data)
{
    // The engine hands over zeroed data: every resource slot is still 0.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < kBoxDataSize; ++i) {
        // Throwing here makes any test fail that hands initInstance data which is not zero-filled.
        if (bytes[i] != 0)
            throw std::logic_error("instance data not zero-filled");
    }
    // Stores the class data pointer at the start of the data so CreatesInstancesByClassName can
    // read it back.
    std::memcpy(data, &classData, sizeof classData);
    instanceCalls().push_back({"initInstance", data, 0, nullptr, 0, 0});
}

void boxDestroyInstance(void* data)
{
    instanceCalls().push_back({"destroyInstance", data, 0, nullptr, 0, 0});
}

void recordAccumulate(void* data, int id, float* input, float param, float weight)
{
    instanceCalls().push_back({"accumulate", data, id, input, param, weight});
}

void recordEvaluate(void* data)
{
    instanceCalls().push_back({"evaluate", data, 0, nullptr, 0, 0});
}

// Resource 0 is a single Texture2D of 4 bytes and resource 1 an array of three of 12 bytes.
const ResourceDesc kResources[] = {
    {"tex", ValueType::Texture2D, 4, recordInit<0>, recordDestroy<0>, recordLink<4>},
    {"trio", ValueType::array(3, ValueType::Texture2D), 12, recordInit<1>, recordDestroy<1>,
     recordLink<12>},
};

// Rows are in name order (camera, matrix, scale, time), which the table search needs; the offsets
// follow the kBoxDataSize layout.
const AttributeDesc kBoxAttributes[] = {
    {"camera", ValueType::Camera, 80, 0},
    {"matrix", ValueType::Matrix, 16, 0},
    {"scale", ValueType::Float, 4, 0},
    {"time", ValueType::Float, 8, 0},
};

// Two matching references and two whose type differs from the resource's.
const ResourceRef kBoxRefs[] = {
    {0, ValueType::Texture2D, 112},
    {1, ValueType::array(3, ValueType::Texture2D), 116},
    {0, ValueType::Float, 128},
    {1, ValueType::Texture2D, 132},
};

// Input 0 uses weight rows 0 and 1 and input 1 uses rows 2 and 3, which
// EvaluateZeroesInputsAccumulatesWeightsThenEvaluates relies on.
const InputDesc kOtherInputs[] = {
    {0, 0, 3, 0, 0},  // three floats at 0, weights from row 0
    {0, 16, 2, 2, 0}, // two floats at 16, weights from row 2
};

// Weight ids 10 to 13 show which row was accumulated.
const WeightDesc kOtherWeights[] = {{0, 10, 0}, {0, 11, 0}, {0, 12, 0}, {0, 13, 0}};

const AttributeDesc kOtherAttributes[] = {{"time", ValueType::Float, 24, 0}};

ClassDesc boxClass()
{
    // Fields not set below stay zero or null.
    ClassDesc c = {};
    c.name = "Box";
    c.attributes = kBoxAttributes;
    c.attributeCount = 4;
    c.resourceRefs = kBoxRefs;
    c.resourceRefCount = 4;
    c.classDataSize = 8;
    c.instanceDataSize = kBoxDataSize;
    c.initClass = recordInitClass<0>;
    c.destroyClass = recordDestroyClass<0>;
    c.initInstance = boxInitInstance;
    c.destroyInstance = boxDestroyInstance;
    c.accumulate = recordAccumulate;
    c.evaluate = recordEvaluate;
    return c;
}

ClassDesc otherClass()
{
    ClassDesc c = {};
    c.name = "Other";
    c.attributes = kOtherAttributes;
    c.attributeCount = 1;
    c.inputs = kOtherInputs;
    c.inputCount = 2;
    c.weights = kOtherWeights;
    c.weightCount = 4;
    // Three extra entries with no table; the instance still gets an extra cache of three.
    c.extraCount = 3;
    c.classDataSize = 12;
    c.instanceDataSize = 40;
    c.initClass = recordInitClass<1>;
    c.destroyClass = recordDestroyClass<1>;
    c.initInstance = [](const void*, void* data) { instanceCalls().push_back({"initInstance", data, 0, nullptr, 0, 0}); };
    c.destroyInstance = boxDestroyInstance;
    c.accumulate = recordAccumulate;
    c.evaluate = recordEvaluate;
    return c;
}

// Class index 0 is Box and 1 is Other, the indexes that createClassInstance and the recorder names
// use.
const ClassDesc kClasses[] = {boxClass(), otherClass()};
// The last field equals the 48 pattern bytes that SetUp writes to the data file.
const ContentDesc kContent = {kResources, 2, kClasses, 2, 48};

vrex::StringRef ref(const char* text)
{
    return vrex::StringRef(text, std::strlen(text));
}

bool isIdentity(const Matrix4& m)
{
    const Matrix4 identity = identityMatrix();
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both logs start empty so that no earlier test's calls remain.
        recorder().reset();
        instanceCalls().clear();
        fileBytes = patternBytes(48);
        file = vrex::Pointer<vrex::EngineFile>(new vrex::InlineFile(dir.write("data.dat", fileBytes), &kContent));
        // Cleared again after the file is built, so each test's log holds only calls made through
        // the engine.
        recorder().calls.clear();
    }
    void TearDown() override
    {
        // The engine is cleared before the fixture drops its reference to the file.
        engine.clear();
        file = nullptr;
        recorder().reset();
        instanceCalls().clear();
    }

    // Raw bytes of an instance's data block, for reading what the engine linked or bound.
    unsigned char* data(int instance) { return static_cast<unsigned char*>(engine.instances[instance]->data.data); }

    TempDir dir;
    std::vector<unsigned char> fileBytes;
    vrex::Pointer<vrex::EngineFile> file;
    vrex::Engine engine;
};

TEST_F(EngineTest, FreshEngineStartsEveryTableAtZero)
{
    // The arena holds 20,000 nodes and starts on a 16-byte boundary.
    EXPECT_EQ(engine.arena.size, static_cast<int>(20000 * sizeof(DrawNode)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine.arena.data) % 16, 0u);
    EXPECT_EQ(engine.attributeBindingCount, 0);
    EXPECT_EQ(engine.weightBindingCount, 0);
    EXPECT_STREQ(engine.nullAttribute.name, "");
    EXPECT_EQ(engine.nullAttribute.type, -1);

    // A null file is refused; the same file added twice gets two indexes.
    EXPECT_EQ(engine.addFile(nullptr), -1);
    EXPECT_EQ(engine.addFile(file), 0);
    EXPECT_EQ(engine.addFile(file), 1);
    EXPECT_EQ(engine.createGroup(), 0);
    EXPECT_EQ(engine.createGroup(), 1);
    EXPECT_EQ(engine.createInstance(0, ref("Box"), 0), 0);
    // The first binding of the engine gets index 0.
    EXPECT_EQ(engine.findAttribute(0, ref("time")), 0);
    EXPECT_EQ(engine.attributeBindingCount, 1);
}

TEST_F(EngineTest, CreatesInstancesByClassName)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createGroup();
    EXPECT_EQ(engine.createInstance(0, ref("Other"), 1), 0);
    EXPECT_EQ(engine.createInstance(0, ref("Box"), 0), 1);
    EXPECT_EQ(engine.createInstance(0, ref("Box"), 1), 2);

    const vrex::Instance& other = *engine.instances[0];
    EXPECT_EQ(other.classDesc, &kClasses[1]);
    EXPECT_EQ(other.index, 0);
    EXPECT_EQ(other.group, 1);
    EXPECT_EQ(other.data.size, 40);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(other.data.data) % 16, 0u);
    // Each cache has one slot per row of the matching class table, and -1 marks a slot that is
    // still unbound.
    EXPECT_EQ(other.attributeCache, std::vector<int>(1, -1));
    EXPECT_EQ(other.inputCache, std::vector<int>(2, -1));
    EXPECT_EQ(other.weightCache, std::vector<int>(4, -1));
    EXPECT_EQ(other.extraCache, std::vector<int>(3, -1));

    // initInstance received the class's own data.
    const void* classData = nullptr;
    std::memcpy(&classData, data(1), sizeof classData);
    EXPECT_EQ(classData, file->getClassData(0));

    // Groups list their members in creation order, independent of instance index.
    ASSERT_EQ(engine.groups[1]->instances.size(), 2u);
    EXPECT_EQ(engine.groups[1]->instances[0], engine.instances[0]);
    EXPECT_EQ(engine.groups[1]->instances[1], engine.instances[2]);
    ASSERT_EQ(engine.groups[0]->instances.size(), 1u);
    EXPECT_EQ(engine.groups[0]->instances[0], engine.instances[1]);
}

TEST_F(EngineTest, BadFileClassOrGroupCreatesNothing)
{
    engine.addFile(file);
    engine.createGroup();
    struct Case {
        int file;
        const char* className;
        int group;
    };
    // Out-of-range files, names that differ in case, are shorter, longer or empty, and groups that
    // are missing.
    const Case cases[] = {
        {-1, "Box", 0}, {1, "Box", 0}, {INT32_MIN, "Box", 0}, {0, "box", 0}, {0, "Bo", 0},
        {0, "Boxes", 0}, {0, "", 0}, {0, "Box", -1}, {0, "Box", 1}, {0, "Other", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.createInstance(c.file, ref(c.className), c.group), -1)
            << c.file << " " << c.className << " " << c.group;
    }
    EXPECT_EQ(engine.createClassInstance(nullptr, 0, 0), -1);
    // Class 2 is past the file's two classes.
    EXPECT_EQ(engine.createClassInstance(file, 2, 0), -1);
    EXPECT_EQ(engine.createClassInstance(file, -1, 0), -1);
    EXPECT_TRUE(engine.instances.empty());
    EXPECT_TRUE(instanceCalls().empty());
    // After all the failures a valid call still gets index 0, so none of them took a slot.
    EXPECT_EQ(engine.createClassInstance(file, 1, 0), 0);
}

TEST_F(EngineTest, LinksOnlyResourcesOfTheExpectedType)
{
    engine.addFile(file);
    engine.createGroup();
    ASSERT_EQ(engine.createInstance(0, ref("Box"), 0), 0);
    const unsigned char* d = data(0);
    // Resource 0 holds file bytes 16..19, resource 1 bytes 32..35 then zeros.
    EXPECT_EQ(std::memcmp(d + 112, fileBytes.data() + 16, 4), 0);
    EXPECT_EQ(std::memcmp(d + 116, fileBytes.data() + 32, 4), 0);
    for (int i = 120; i < kBoxDataSize; ++i)
        EXPECT_EQ(d[i], 0) << "byte " << i;
    int links = 0;
    for (const Call& call : recorder().calls)
        links += call.what == "link";
    EXPECT_EQ(links, 2);
}

TEST_F(EngineTest, FindAttributeBindsOncePerInstanceAndRow)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createInstance(0, ref("Box"), 0);
    engine.createInstance(0, ref("Box"), 0);

    const int time0 = engine.findAttribute(0, ref("time"));
    EXPECT_EQ(time0, 0);
    // A second lookup returns the cached binding without adding one.
    EXPECT_EQ(engine.findAttribute(0, ref("time")), time0);
    EXPECT_EQ(engine.attributeBindingCount, 1);
    // The cache is indexed by attribute row, and "time" is row 3.
    EXPECT_EQ(engine.instances[0]->attributeCache[3], time0);

    const int time1 = engine.findAttribute(1, ref("time"));
    EXPECT_EQ(time1, 1);
    EXPECT_EQ(engine.attributeBindingCount, 2);

    const int camera0 = engine.findAttribute(0, ref("camera"));
    // Binding numbers run across instances in binding order: 0 is time of instance 0, 1 is time of
    // instance 1, 2 is camera of instance 0.
    EXPECT_EQ(camera0, 2);
    EXPECT_EQ(engine.attributeBindings[camera0].desc, &kBoxAttributes[0]);
    EXPECT_EQ(engine.attributeBindings[camera0].value, data(0) + 80);
    EXPECT_EQ(engine.attributeBindings[time1].value, data(1) + 8);

    // Writing through the binding writes the instance's data.
    const float t = 2.5f;
    std::memcpy(engine.attributeBindings[time1].value, &t, sizeof t);
    float read = 0;
    std::memcpy(&read, data(1) + 8, sizeof read);
    EXPECT_EQ(read, t);

    const char* absent[] = {"tim", "times", "Time", "", "cam", "scale "};
    for (const char* name : absent)
        EXPECT_EQ(engine.findAttribute(0, ref(name)), -1) << name;
    // "scalex" cut to five bytes is "scale", which becomes binding 3, so the count reaches 4.
    EXPECT_EQ(engine.findAttribute(0, vrex::StringRef("scalex", 5)), 3);
    for (int instance : {-1, 2, 100, INT32_MIN})
        EXPECT_EQ(engine.findAttribute(instance, ref("time")), -1) << instance;
    // The failed lookups added no binding.
    EXPECT_EQ(engine.attributeBindingCount, 4);
}

TEST_F(EngineTest, FreeSlotsAreReusedFromIndexZero)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createGroup();
    engine.createInstance(0, ref("Box"), 0);
    engine.createInstance(0, ref("Box"), 1);
    engine.createInstance(0, ref("Box"), 1);
    engine.findAttribute(0, ref("time"));
    engine.findAttribute(1, ref("time"));

    // Free group 0, instance 1 and binding 0 by hand: nothing in the engine
    // empties single slots, but free slots must be taken before the tables grow.
    delete engine.groups[0];
    engine.groups[0] = nullptr;
    vrex::Instance* freed = engine.instances[1];
    auto& members = engine.groups[1]->instances;
    members.erase(members.begin());
    delete freed;
    engine.instances[1] = nullptr;
    // A binding slot counts as free when its desc points at nullAttribute.
    engine.attributeBindings[0].desc = &engine.nullAttribute;

    EXPECT_EQ(engine.findAttribute(1, ref("time")), -1); // the free instance slot
    EXPECT_EQ(engine.createInstance(0, ref("Box"), 0), -1); // the free group slot
    // The free slot 0 is taken first, then the table grows to 2.
    EXPECT_EQ(engine.createGroup(), 0);
    EXPECT_EQ(engine.createGroup(), 2);
    // The free instance slot 1 is reused, and the instance table does not grow.
    EXPECT_EQ(engine.createInstance(0, ref("Other"), 2), 1);
    EXPECT_EQ(engine.instances[1]->index, 1);
    EXPECT_EQ(engine.instances.size(), 3u);

    // Row 2 of Box is "scale" at offset 4, so the reused binding 0 points 4 bytes into instance 2.
    EXPECT_EQ(engine.bindAttribute(2, 2), 0); // "scale" of instance 2 reuses binding 0
    EXPECT_EQ(engine.attributeBindingCount, 2);
    EXPECT_EQ(engine.attributeBindings[0].value, data(2) + 4);
    // With no free slot left, the next binding is appended at 2.
    EXPECT_EQ(engine.bindAttribute(2, 1), 2);
    EXPECT_EQ(engine.attributeBindingCount, 3);
}

class CountingEngine : public vrex::Engine {
public:
    // Counts each bind, so the test can tell whether findAttribute goes through the virtual call.
    int bindAttribute(int instance, int row) override
    {
        ++binds;
        return vrex::Engine::bindAttribute(instance, row);
    }
    int binds = 0;
};

TEST_F(EngineTest, FindAttributeCallsTheVirtualBind)
{
    CountingEngine counting;
    counting.addFile(file);
    counting.createGroup();
    counting.createInstance(0, ref("Box"), 0);
    counting.findAttribute(0, ref("time"));
    counting.findAttribute(0, ref("time"));
    counting.findAttribute(0, ref("scale"));
    // One bind for "time", since the second lookup hits the cache, and one for "scale".
    EXPECT_EQ(counting.binds, 2);
}

TEST_F(EngineTest, BindWithBadIndexesReturnsMinusOne)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createInstance(0, ref("Other"), 0);
    EXPECT_EQ(engine.bindAttribute(-1, 0), -1);
    EXPECT_EQ(engine.bindAttribute(1, 0), -1);
    EXPECT_EQ(engine.bindAttribute(0, 1), -1);
    EXPECT_EQ(engine.bindAttribute(0, -1), -1);
    EXPECT_EQ(engine.bindInput(-1, 0), -1);
    EXPECT_EQ(engine.bindInput(0, 2), -1);
    // bindWeight takes an input binding index, and no input is bound yet.
    EXPECT_EQ(engine.bindWeight(0, 0), -1); // no input binding yet
    ASSERT_EQ(engine.bindInput(0, 1), 0);
    // Input 1's weights start at row 2, so weight 2 would be row 4 of the four rows.
    EXPECT_EQ(engine.bindWeight(0, 2), -1); // row 2 + 2 is past the weights
    EXPECT_EQ(engine.bindWeight(0, -3), -1);
    EXPECT_EQ(engine.bindWeight(-1, 0), -1);
    // Input binding 0 exists, but the failed calls left the attribute and weight tables empty.
    EXPECT_TRUE(engine.attributeBindings.empty());
    EXPECT_TRUE(engine.weightBindings.empty());
}

TEST_F(EngineTest, MatrixAccessorsReadOnlyBoundValuesOfTheirType)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createInstance(0, ref("Box"), 0);
    const int matrix = engine.findAttribute(0, ref("matrix"));
    const int camera = engine.findAttribute(0, ref("camera"));
    const int scale = engine.findAttribute(0, ref("scale"));

    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.5f * static_cast<float>(i) - 3.0f;
    std::memcpy(engine.attributeBindings[matrix].value, &m, sizeof m);
    const CameraProjection cam = {1.0f, 1.378f, 1.41732f, 0.94488f, 0.0f, 0.0f, 0.1f, 10000.0f};
    std::memcpy(engine.attributeBindings[camera].value, &cam, sizeof cam);

    const Matrix4 got = engine.getMatrix(matrix);
    EXPECT_EQ(std::memcmp(&got, &m, sizeof m), 0);
    const Matrix4 projection = engine.getProjectionMatrix(camera, 16.0f / 9.0f);
    const Matrix4 expected = cameraProjectionMatrix(cam, 16.0f / 9.0f);
    EXPECT_EQ(std::memcmp(&projection, &expected, sizeof expected), 0);

    // A binding whose type is not Matrix, or not Camera for the projection, reads as the identity.
    EXPECT_TRUE(isIdentity(engine.getMatrix(camera)));
    EXPECT_TRUE(isIdentity(engine.getMatrix(scale)));
    EXPECT_TRUE(isIdentity(engine.getProjectionMatrix(matrix, 1.0f)));
    // Only bindings 0 to 2 exist, so 3 is out of range.
    for (int bad : {-1, 3, 1000, INT32_MIN}) {
        EXPECT_TRUE(isIdentity(engine.getMatrix(bad))) << bad;
        EXPECT_TRUE(isIdentity(engine.getProjectionMatrix(bad, 1.5f))) << bad;
    }
    // A free binding slot reads as no value.
    engine.attributeBindings[matrix].desc = &engine.nullAttribute;
    EXPECT_TRUE(isIdentity(engine.getMatrix(matrix)));
}

TEST_F(EngineTest, ClearDestroysInstancesThenReleasesFiles)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createInstance(0, ref("Box"), 0);
    engine.createInstance(0, ref("Other"), 0);
    const int binding = engine.findAttribute(0, ref("matrix"));
    const void* data0 = data(0);
    const void* data1 = data(1);
    // With the fixture's reference gone, clear releases the file, which logs the resource and
    // class destroy calls.
    file = nullptr; // the engine holds the last reference
    recorder().calls.clear();
    instanceCalls().clear();

    engine.clear();
    ASSERT_EQ(instanceCalls().size(), 2u);
    EXPECT_EQ(instanceCalls()[0].what, "destroyInstance");
    EXPECT_EQ(instanceCalls()[0].data, data0);
    EXPECT_EQ(instanceCalls()[1].data, data1);
    // Instances are destroyed first, then resources 0 and 1, then both classes, in index order.
    EXPECT_EQ(recorder().names(), (std::vector<std::string>{"destroy 0", "destroy 1", "destroyClass 0",
                                                            "destroyClass 1"}));
    EXPECT_TRUE(engine.files.empty());
    EXPECT_EQ(engine.attributeBindingCount, 0);
    // After clear an old binding index reads as no value.
    EXPECT_TRUE(isIdentity(engine.getMatrix(binding)));
    EXPECT_EQ(engine.createGroup(), 0);
    EXPECT_EQ(engine.createInstance(0, ref("Box"), 0), -1); // no file any more
}

TEST_F(EngineTest, ClearKeepsAFileSomeoneElseHolds)
{
    engine.addFile(file);
    engine.clear();
    // The fixture still holds the file, so clear releases nothing and no destroy call is logged.
    EXPECT_TRUE(recorder().calls.empty());
    EXPECT_EQ(engine.addFile(file), 0);
}

TEST_F(EngineTest, EvaluateZeroesInputsAccumulatesWeightsThenEvaluates)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createGroup();
    ASSERT_EQ(engine.createInstance(0, ref("Other"), 0), 0);
    ASSERT_EQ(engine.createInstance(0, ref("Box"), 1), 1);
    ASSERT_EQ(engine.createInstance(0, ref("Other"), 0), 2);

    // Other's inputs as floats: input 0 is floats 0 to 2 and input 1, at byte 16, is floats 4 and
    // 5; all ten start at 7.
    float* floats = reinterpret_cast<float*>(data(0));
    for (int i = 0; i < 10; ++i)
        floats[i] = 7.0f;
    const int input0 = engine.bindInput(0, 0);
    const int input1 = engine.bindInput(0, 1);
    ASSERT_EQ(input0, 0);
    ASSERT_EQ(input1, 1);
    EXPECT_EQ(engine.inputBindings[input1].value, floats + 4);

    // Weight rows: input 0 rows 0 and 1, input 1 rows 2 and 3.
    struct Case {
        int input, weight;
        float value;
        bool accumulated;
    };
    // 0.00009 is below the smallest magnitude accumulated and NaN is skipped as well, while 0.0001
    // and -0.0001 are both accumulated.
    const Case cases[] = {
        {input0, 0, 0.00009f, false},
        {input0, 1, 0.0001f, true},
        {input1, 0, -0.0001f, true},
        {input1, 1, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        const int w = engine.bindWeight(c.input, c.weight);
        ASSERT_GE(w, 0);
        engine.weightBindings[w].weight = c.value;
        engine.weightBindings[w].param = 0.25f;
    }
    // Weight binding 2 belongs to input 1, so it points at float 4.
    EXPECT_EQ(engine.weightBindings[2].input, floats + 4);
    EXPECT_EQ(engine.instances[0]->weightCache, (std::vector<int>{0, 1, 2, 3}));
    instanceCalls().clear();

    engine.evaluate(0);
    // Inputs zeroed (floats 0..2 and 4..5), the rest untouched.
    const float expected[10] = {0, 0, 0, 7, 0, 0, 7, 7, 7, 7};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << "float " << i;

    ASSERT_EQ(instanceCalls().size(), 4u);
    EXPECT_EQ(instanceCalls()[0].what, "accumulate");
    // Input 0, weight 1 is weight row 1, whose id is 11.
    EXPECT_EQ(instanceCalls()[0].id, 11);
    EXPECT_EQ(instanceCalls()[0].input, floats);
    EXPECT_EQ(instanceCalls()[0].param, 0.25f);
    EXPECT_EQ(instanceCalls()[0].weight, 0.0001f);
    EXPECT_EQ(instanceCalls()[1].what, "accumulate");
    // Input 1, weight 0 is row 2 (firstWeight 2), whose id is 12.
    EXPECT_EQ(instanceCalls()[1].id, 12);
    EXPECT_EQ(instanceCalls()[1].input, floats + 4);
    EXPECT_EQ(instanceCalls()[1].weight, -0.0001f);
    // Accumulation comes before evaluation, and only instances 0 and 2 of group 0 are evaluated;
    // the Box in group 1 is not.
    EXPECT_EQ(instanceCalls()[2].what, "evaluate");
    EXPECT_EQ(instanceCalls()[2].data, data(0));
    EXPECT_EQ(instanceCalls()[3].what, "evaluate");
    EXPECT_EQ(instanceCalls()[3].data, data(2));
}

TEST_F(EngineTest, EvaluateOfABadGroupCallsNothing)
{
    engine.addFile(file);
    engine.createGroup();
    engine.createInstance(0, ref("Box"), 0);
    delete engine.groups[0];
    engine.groups[0] = nullptr;
    // Slot 0 is now an empty group, slot 1 is null and 2 is out of range, so none of the evaluated
    // groups has a member.
    engine.createGroup();  // reuses slot 0, empty
    engine.groups.push_back(nullptr);
    instanceCalls().clear();
    for (int group : {-1, 0, 1, 2, INT32_MIN})
        engine.evaluate(group);
    engine.evaluateInstance(nullptr);
    EXPECT_TRUE(instanceCalls().empty());
}

TEST_F(EngineTest, ThrowingLinkLeavesNoInstance)
{
    // The first resource's link throws while the Box instance is being created.
    static const ResourceDesc throwing[] = {
        {"tex", ValueType::Texture2D, 4, recordInit<0>, recordDestroy<0>,
         [](const void*, void*) { throw std::runtime_error("link failed"); }},
        kResources[1],
    };
    static const ContentDesc content = {throwing, 2, kClasses, 2, 48};
    vrex::Pointer<vrex::EngineFile> bad(new vrex::InlineFile(dir.write("bad.dat", fileBytes), &content));
    engine.addFile(bad);
    engine.createGroup();
    instanceCalls().clear();
    EXPECT_THROW(engine.createInstance(0, ref("Box"), 0), std::runtime_error);
    // The failed instance leaves a null slot and is not added to its group.
    EXPECT_EQ(engine.instances.size(), 1u);
    EXPECT_EQ(engine.instances[0], nullptr);
    EXPECT_TRUE(engine.groups[0]->instances.empty());
    // initInstance ran, so destroyInstance is called for the partly built instance.
    ASSERT_EQ(instanceCalls().size(), 2u);
    EXPECT_EQ(instanceCalls()[1].what, "destroyInstance");
    // The null slot 0 is taken by the next instance.
    EXPECT_EQ(engine.createInstance(0, ref("Other"), 0), 0);
}

} // namespace

namespace {

TEST_F(EngineTest, ThrowingInitInstanceLeavesAFreeSlot)
{
    // Static, so the class stays alive as long as the content that points at it.
    static ClassDesc throwing = boxClass();
    throwing.initInstance = [](const void*, void*) { throw std::runtime_error("initInstance failed"); };
    static const ContentDesc content = {kResources, 2, &throwing, 1, 48};
    engine.addFile(vrex::Pointer<vrex::EngineFile>(new vrex::InlineFile(dir.write("t.dat", fileBytes), &content)));
    engine.addFile(file);
    engine.createGroup();
    EXPECT_THROW(engine.createInstance(0, ref("Box"), 0), std::runtime_error);
    EXPECT_TRUE(engine.groups[0]->instances.empty());
    // File 1 is the normal file, and its instance takes the slot the failed one left.
    EXPECT_EQ(engine.createInstance(1, ref("Other"), 0), 0); // the slot is taken again
    EXPECT_EQ(engine.instances.size(), 1u);
}

} // namespace
