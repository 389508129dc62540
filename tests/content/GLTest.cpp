// The content under real GL (Mesa under the test's own Xvfb): texture
// creation from a data file, the 17 programs, the bind/unbind functions and
// the draw helpers.
#include "GLTestSupport.h"
#include "TestSupport.h"

#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "content/SceneCommon.h"
#include "content/Shaders.h"
#include "content/Textures.h"

#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/Exception.h>
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Width and height of the test window given to WindowEnvironment; also the size of every
// full-window readback and the scale that maps normalized device coordinates to window pixels.
constexpr int kSize = 128;

// Looks up glGetActiveUniform once, through a function-local static, and passes nullptr for the
// length output, so only the array size, type and name come back; the name is cut to `size` bytes.
void getActiveUniform(GLuint program, GLuint index, GLsizei size, GLint* count, GLenum* type,
                      char* name) {
    static auto f = glxFunction<PFNGLGETACTIVEUNIFORMPROC>("glGetActiveUniform");
    f(program, index, size, nullptr, count, type, name);
}

// Captured log lines; tests clear it before a load or program build and then expect it to stay
// empty, so any logged line counts as a failure.
std::vector<std::string>& logged = capturedLog();

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment("content", kSize, kSize));

// A temporary folder named with the "content-gl" prefix; each test writes its data files under
// path().
struct TempDir : TempFolder {
    TempDir() : TempFolder("content-gl") {}
};

// The texel byte j of image k: distinct per image and per row.
unsigned char texel(int image, uint32_t j) { return (unsigned char)(j * 31u + uint32_t(image) * 17u + (j >> 9)); }

// A data file of `size` bytes whose texel regions hold the pattern above.
std::string writeDataFile(const TempDir& dir, uint32_t size) {
    // Zero-filled, so every byte outside the texture regions reads as 0.
    std::vector<unsigned char> bytes(size, 0);
    // Walks all 19 texture images. Each region is clipped at `size`, so a short file keeps only
    // the part of the pattern that fits.
    for (int k = 0; k < 19; ++k) {
        const TextureImage& image = textureImages[k];
        // Byte count of level 0 of image k. For example, a 64x32 image with 3 bytes per texel
        // needs 6144 bytes.
        uint32_t n = uint32_t(image.width * image.height * image.bytesPerTexel);
        for (uint32_t j = 0; j < n && image.offset + j < size; ++j)
            bytes[image.offset + j] = texel(k, j);
    }
    // Always the same file name, so a later write in the same folder replaces the earlier file.
    std::string path = dir.path() + "/torvelquinde.dat";
    std::ofstream out(path, std::ios::binary);
    // Writes exactly `size` bytes, holding the clipped texel patterns and zeros everywhere else.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Reads the texture bound to GL_TEXTURE_2D on the active unit. It starts at -1 so that a query
// which writes nothing stands out.
int boundTexture() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// First, while this process has made no texture yet.
TEST(ContentGL, ShortDataFileIsRefusedBeforeAnyTexture) {
    TempDir dir;
    // One byte shorter than the layout's file size.
    std::string path = writeDataFile(dir, layout::kDataFileSize - 1);
    vrex::Engine engine;
    try {
        engine.loadFile(path, &productionContent);
        // FAIL() returns from the test, so the checks below run only after the expected throw.
        FAIL() << "a short data file loaded";
    } catch (const vrex::DataException& e) {
        EXPECT_EQ(e.reason, vrex::DataException::UnexpectedEndOfFile);
        EXPECT_STREQ(e.what(), "unexpected end of file");
    }
    // A refused load must not leave a partly loaded file registered in the engine.
    EXPECT_TRUE(engine.files.empty());
    // Names 1 to 63 are checked. Because no texture exists yet in this process, any live name here
    // could only come from the refused load.
    for (GLuint name = 1; name < 64; ++name)
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " was created";
}

// Width of a mip level of the bound texture. GL reports 0 for a level that holds no image, and the
// checks below rely on that.
int levelWidth(int level) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    return w;
}

// Binds `name` and leaves it bound on the active unit; checkLoadedFile unbinds it afterwards.
// `file` is the whole data file, and image k's texels are compared against it starting at
// image.offset.
void checkTexture(GLuint name, int k, const std::vector<unsigned char>& file) {
    const TextureImage& image = textureImages[k];
    SCOPED_TRACE(std::string(image.resource) + " image " + std::to_string(k));
    ASSERT_TRUE(glIsTexture(name));
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0, format = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(w, image.width);
    EXPECT_EQ(h, image.height);
    EXPECT_EQ(uint32_t(format), image.internalFormat);
    EXPECT_EQ(magFilter, GL_LINEAR);
    // top is the index of the last mip level, floor(log2) of the larger side. For example, 256x64
    // gives top = 8, because 256 >> 8 == 1.
    int top = 0;
    while ((std::max(image.width, image.height) >> top) > 1)
        ++top;
    if (image.mipmapped) {
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        // A complete chain reaches a 1-pixel-wide image at level `top`.
        EXPECT_EQ(levelWidth(top), 1) << "no full mipmap chain";
        // Level 1 halves the width but never drops below 1, so a 1-wide image keeps width 1.
        EXPECT_EQ(levelWidth(1), std::max(1, image.width / 2));
    } else {
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
        // Only level 0 exists, so level 1 reports width 0.
        EXPECT_EQ(levelWidth(1), 0) << "a clamped texture has levels beyond 0";
    }
    // Level 0 holds the file's texels unchanged, the first stored row as row 0.
    size_t n = size_t(image.width) * size_t(image.height) * size_t(image.bytesPerTexel);
    std::vector<unsigned char> texels(n);
    // Packs rows with no padding, so a row whose byte count is not a multiple of 4 still fills
    // exactly n bytes, matching the file's tightly packed layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads level 0 back in the image's own format as unsigned bytes, so the bytes compare one to
    // one with the file.
    glGetTexImage(GL_TEXTURE_2D, 0, image.format, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), file.begin() + image.offset))
        << "texels differ from the file";
}

// Loads the file into a fresh engine and checks every texture it creates, the texture links, the
// resource slots of an instance of each class, and that clear() deletes the textures.
void checkLoadedFile(const std::string& path) {
    std::vector<unsigned char> file = readFileBytes(path);
    vrex::Engine engine;
    logged.clear();
    // index 0 because this engine has no other files loaded.
    int index = engine.loadFile(path, &productionContent);
    ASSERT_EQ(index, 0);
    // gtest streams the message only when the check fails, so front() is read only when the log is
    // not empty.
    EXPECT_TRUE(logged.empty()) << "a scene program failed to compile: " << logged.front();
    // Loading must leave GL_TEXTURE_2D unbound on the active unit.
    EXPECT_EQ(boundTexture(), 0) << "a texture stays bound after loading";
    vrex::EngineFile* content = engine.files[0].get();
    // The content declares 17 texture resources.
    ASSERT_EQ(content->getResources().count, 17);
    std::vector<GLuint> names;
    int k = 0;
    // Resource 12 holds three texture names and every other resource holds one. k therefore runs
    // through 16 + 3 = 19 images, in the same order writeDataFile used, so names[12..14] belong to
    // resource 12.
    for (int r = 0; r < 17; ++r) {
        const GLuint* object = static_cast<const GLuint*>(content->getResource(r));
        int images = r == 12 ? 3 : 1;
        for (int i = 0; i < images; ++i, ++k) {
            checkTexture(object[i], k, file);
            names.push_back(object[i]);
        }
    }
    // Sort, then unique: unique returns end() only when no name appears twice.
    std::vector<GLuint> unique = names;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "names repeat";
    // The overlay's link copies its three names in the order of their images.
    GLuint slot[4] = {0, 0, 0, 0xDEADBEEF};
    textureLink3(content->getResource(12), slot);
    EXPECT_EQ(slot[0], names[12]);
    EXPECT_EQ(slot[1], names[13]);
    EXPECT_EQ(slot[2], names[14]);
    EXPECT_EQ(slot[3], 0xDEADBEEFu);
    // The sentinel in one[1] catches textureLink1 writing past its single slot.
    GLuint one[2] = {0, 0xDEADBEEF};
    textureLink1(content->getResource(0), one);
    EXPECT_EQ(one[0], names[0]);
    EXPECT_EQ(one[1], 0xDEADBEEFu);
    // checkTexture left the last texture bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Every class's instance receives its resources in its slots.
    int group = engine.createGroup();
    for (int c = 0; c < productionContent.classCount; ++c) {
        const ClassDesc& cls = productionContent.classes[c];
        SCOPED_TRACE(cls.name);
        // Instances are created by class name from file 0.
        int instance = engine.createInstance(
            0, vrex::StringRef(cls.name, int(std::strlen(cls.name))), group);
        ASSERT_GE(instance, 0);
        const unsigned char* data =
            static_cast<const unsigned char*>(engine.instances[size_t(instance)]->data.data);
        // Each resource reference places `count` texture names, 4 bytes each, at ref.offset in the
        // instance data. The count is the resource size divided by 4, so a resource of size 12
        // gives three names.
        for (int r = 0; r < cls.resourceRefCount; ++r) {
            const ResourceRef& ref = cls.resourceRefs[r];
            const GLuint* object = static_cast<const GLuint*>(content->getResource(ref.resource));
            int count = productionContent.resources[ref.resource].size / 4;
            for (int i = 0; i < count; ++i) {
                GLuint slot;
                // Copying the bytes out avoids reading a GLuint through a pointer that may not be
                // aligned.
                std::memcpy(&slot, data + ref.offset + 4 * i, 4);
                EXPECT_EQ(slot, object[i]) << "row " << r;
            }
        }
        // initInstance stored the class data.
        const void* classData;
        // The first pointer-sized bytes of the instance data hold the class data pointer.
        std::memcpy(&classData, data, sizeof classData);
        EXPECT_EQ(classData, content->getClassData(c));
    }
    // Releasing the content file deletes every texture.
    engine.clear();
    // The names were collected before clear(), so each one can be checked after release.
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " outlived its content";
}

TEST(ContentGL, LoadingCreatesTheTextures) {
    TempDir dir;
    // A file of exactly the layout's size.
    checkLoadedFile(writeDataFile(dir, layout::kDataFileSize));
}

TEST(ContentGL, LongerFileLoadsTheSame) {
    TempDir dir;
    // Trailing bytes past the layout's size must not change what gets loaded.
    checkLoadedFile(writeDataFile(dir, layout::kDataFileSize + 4096));
}

// The data file generator's output, when the generator has been built.
TEST(ContentGL, GeneratedFileLoads) {
    // The test is skipped rather than failed when the generator cannot be opened.
    std::string tool = datagenProgram();
    if (!std::ifstream(tool).good())
        GTEST_SKIP() << "no data file generator at " << tool;
    TempDir dir;
    std::string path = dir.path() + "/torvelquinde.dat";
    // runDatagen writes the generated file to `path`.
    ASSERT_TRUE(runDatagen(path));
    checkLoadedFile(path);
}

// How many textures, buffers and programs are alive among the first names.
struct LiveObjects {
    // Counts taken by liveObjects over names 1 to 2047; equality compares all three counts.
    int textures = 0, buffers = 0, programs = 0;
    bool operator==(const LiveObjects& o) const {
        return textures == o.textures && buffers == o.buffers && programs == o.programs;
    }
};

// Only names below 2048 are probed, so an object with a larger name would go unnoticed. glIsBuffer
// and glIsProgram are looked up once.
LiveObjects liveObjects() {
    static auto glIsBuffer = glxFunction<PFNGLISBUFFERPROC>("glIsBuffer");
    static auto glIsProgram = glxFunction<PFNGLISPROGRAMPROC>("glIsProgram");
    LiveObjects live;
    for (GLuint name = 1; name < 2048; ++name) {
        live.textures += glIsTexture(name) ? 1 : 0;
        live.buffers += glIsBuffer(name) ? 1 : 0;
        live.programs += glIsProgram(name) ? 1 : 0;
    }
    return live;
}

// The generated file with one index changed: an index at its object's vertex
// count reaches past the vertex buffer and the file is refused when its class
// is created, leaving nothing made; the largest valid index loads. File offsets
// are the class's index region plus the object's range.
TEST(ContentGL, GeneratedFileWithAnIndexPastItsVerticesIsRefused) {
    std::string tool = datagenProgram();
    if (!std::ifstream(tool).good())
        GTEST_SKIP() << "no data file generator at " << tool;
    TempDir dir;
    std::string generated = dir.path() + "/generated.dat";
    ASSERT_TRUE(runDatagen(generated));
    const std::vector<unsigned char> original = readFileBytes(generated);
    // Every case offset must lie inside the file.
    ASSERT_GE(original.size(), layout::kDataFileSize);

    // One index rewrite and whether the file is expected to load after it.
    struct Case {
        const char* what;
        uint32_t offset; // of the index in the file
        int bytes;       // 2 or 1
        uint32_t value;
        bool loads;
    };
    // The pairs 1412/1411 and 22512/22511 write the same offset. The first value of each pair is
    // refused and the value one below it loads, which pins down the exact bound.
    const Case cases[] = {
        {"mecha object 06, first index = 8639", 0x1665C94 + 0, 2, 8639, false},
        {"mecha object 17, last byte index = 4", 0x1665C94 + 380856 + 5, 1, 4, false},
        {"mecha object 22, last index = 15224", 0x1665C94 + 1222188 + 2 * 85631, 2, 15224, false},
        {"overlay object 00, third index = 4", 0x17F6960 + 6 + 2, 1, 4, false},
        {"road object 03, last index = 1412", 0x18032CC + 24624 + 2 * 4103, 2, 1412, false},
        {"road object 03, last index = 1411", 0x18032CC + 24624 + 2 * 4103, 2, 1411, true},
        {"tunnel object 01, first index = 0xFFFF", 0x1AB1378 + 153600, 2, 0xFFFF, false},
        {"tunnel object 12, last index = 22512", 0x1AB1378 + 1074336 + 2 * 123455, 2, 22512, false},
        {"tunnel object 12, last index = 22511", 0x1AB1378 + 1074336 + 2 * 123455, 2, 22511, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the generated bytes, so edits never accumulate.
        std::vector<unsigned char> bytes = original;
        // Indices are stored little-endian. For example, 8639 = 0x21BF is written as 0xBF, then
        // 0x21; a 1-byte index gets only the low byte.
        bytes[c.offset] = (unsigned char)(c.value & 0xFF);
        if (c.bytes == 2)
            bytes[c.offset + 1] = (unsigned char)(c.value >> 8);
        std::string path = dir.path() + "/torvelquinde.dat";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before loadFile reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        // Snapshot of live objects before the load, compared after the engine is cleared or the
        // load is refused.
        LiveObjects before = liveObjects();
        vrex::Engine engine;
        if (c.loads) {
            EXPECT_EQ(engine.loadFile(path, &productionContent), 0);
            // Releases the loaded file so the after-count can match `before`.
            engine.clear();
        } else {
            try {
                engine.loadFile(path, &productionContent);
                ADD_FAILURE() << "the file loaded";
            } catch (const vrex::DataException& e) {
                EXPECT_EQ(e.reason, vrex::DataException::DataCorrupt);
                EXPECT_STREQ(e.what(), "data corrupt");
            }
            // A refused load leaves no file registered.
            EXPECT_TRUE(engine.files.empty());
        }
        // Covers both outcomes: a refused load and a cleared engine must each leave the same
        // objects alive as before.
        EXPECT_TRUE(liveObjects() == before) << "a texture, buffer or program outlived the load";
    }
}

// ---- programs ---------------------------------------------------------------

struct ProgramCase {
    // Class name, the program's index within that class, and its description.
    const char* cls;
    int material;
    const ProgramDesc* desc;
};

// Lists all 17 programs, 8 + 2 + 3 + 4, grouped by class; `material` is the index within the
// class's table.
std::vector<ProgramCase> allPrograms() {
    std::vector<ProgramCase> all;
    for (int i = 0; i < 8; ++i)
        all.push_back({"mecha", i, &mechaPrograms[i]});
    for (int i = 0; i < 2; ++i)
        all.push_back({"overlay", i, &overlayPrograms[i]});
    for (int i = 0; i < 3; ++i)
        all.push_back({"road", i, &roadPrograms[i]});
    for (int i = 0; i < 4; ++i)
        all.push_back({"tunnel", i, &tunnelPrograms[i]});
    return all;
}

// A linked program and its uniform locations; `material` is -1 when the program has no material
// vectors.
struct Built {
    GLuint program;
    GLint projection, material, object;
};

// Picks the program struct by materialCount, because only the variant with material vectors has a
// material location.
Built build(const ProgramDesc& desc) {
    if (desc.materialCount > 0) {
        MaterialProgram p{};
        buildMaterialProgram(p, desc);
        return {p.program, p.projectionLocation, p.materialLocation, p.objectLocation};
    }
    MaterialProgramNoVectors p{};
    buildMaterialProgram(p, desc);
    return {p.program, p.projectionLocation, -1, p.objectLocation};
}

// Finds an active uniform by its plain name or by name + "[0]", the form GL reports for arrays,
// and returns its array size, or 0 when it is not active. Names longer than 63 characters are cut
// short and will not match.
GLint activeSize(GLuint program, const char* name) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buffer[64];
        GLint size = 0;
        GLenum type = 0;
        getActiveUniform(program, GLuint(i), sizeof buffer, &size, &type, buffer);
        std::string n = buffer;
        if (n == name || n == std::string(name) + "[0]")
            return size;
    }
    return 0;
}

TEST(ContentGL, AllProgramsCompileAndLinkWithTheirLocations) {
    for (const ProgramCase& c : allPrograms()) {
        const ProgramDesc& d = *c.desc;
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.material) + " " + d.name);
        logged.clear();
        // Builds through the content's own builder, which logs compile or link errors into
        // `logged`.
        Built b = build(d);
        EXPECT_TRUE(logged.empty()) << logged.front();
        GLint linked = 0, current = 0;
        glGetProgramiv(b.program, GL_LINK_STATUS, &linked);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(linked, GL_TRUE);
        // The builder leaves the program in use.
        EXPECT_EQ(GLuint(current), b.program) << "the program is left in use";
        // Every active attribute sits at the location its name was bound to;
        // the position always is active.
        for (int i = 0; i < d.attributeCount; ++i) {
            // An inactive attribute reports -1; an active one must sit at its own index.
            GLint location = glGetAttribLocation(b.program, d.attributes[i]);
            EXPECT_TRUE(location == i || location == -1) << d.attributes[i] << " at " << location;
        }
        // With two attributes the position comes first; with three or four it is second, at
        // location 1.
        const char* position = d.attributeCount == 2 ? d.attributes[0] : d.attributes[1];
        EXPECT_EQ(glGetAttribLocation(b.program, position), d.attributeCount == 2 ? 0 : 1);
        EXPECT_NE(b.projection, -1);
        // "_e" is a four-element array.
        EXPECT_EQ(activeSize(b.program, "_e"), 4);
        EXPECT_NE(b.object, -1);
        // The length of the row-column string is the number of object rows: 4 or 10.
        int rows = int(std::string(d.rowColumns).size());
        EXPECT_TRUE(rows == 4 || rows == 10);
        // The compiler may drop unused trailing rows, so the active size may be smaller but never
        // zero.
        EXPECT_LE(activeSize(b.program, d.objectRows), rows);
        EXPECT_GT(activeSize(b.program, d.objectRows), 0);
        if (d.materialCount > 0) {
            EXPECT_NE(b.material, -1);
            EXPECT_LE(activeSize(b.program, "_f"), d.materialCount);
        }
        // Sampler uniform `unit` must read texture unit `unit`; for example, the third sampler
        // holds 2.
        for (int unit = 0; unit < d.samplerCount; ++unit) {
            GLint location = glGetUniformLocation(b.program, d.samplers[unit]);
            ASSERT_NE(location, -1) << d.samplers[unit];
            GLint value = -1;
            getUniformiv(b.program, location, &value);
            EXPECT_EQ(value, unit) << d.samplers[unit];
        }
        // Stop using the program before deleting it, so the next case starts with no program in
        // use.
        glUseProgram(0);
        glDeleteProgram(b.program);
    }
}

// ---- drawing ----------------------------------------------------------------

void getVertexAttribiv(GLuint index, GLenum name, GLint* value) { *value = vertexAttrib(index, name); }

// The material the test bind function makes current.
struct TestMaterial {
    // Everything testBind hands to bindMaterialState: the built program, its description, the
    // projection, nine material vectors and up to four textures.
    Built built;
    const ProgramDesc* desc;
    Matrix4 projection;
    Vec4 material[9];
    GLuint textures[4];
};

// testBind ignores its argument and reads this pointer, so every draw that may bind must set it
// first.
TestMaterial* boundMaterial = nullptr;
// Counts testBind calls, including those made from the lambdas in MaterialsWithTheSameUnbindBody.
int bindCalls = 0;
// Counts otherUnbind calls.
int otherUnbindCalls = 0;

// Binds boundMaterial with as many vertex arrays as its program has attributes and as many
// textures as it has samplers.
void testBind(void*) {
    ++bindCalls;
    const TestMaterial& m = *boundMaterial;
    bindMaterialState(m.built.program, m.desc->attributeCount, m.built.projection, m.projection,
                      m.built.material, m.material, m.desc->materialCount, m.textures,
                      m.desc->samplerCount);
}

// Undoes any bind of the test materials: every unit cleared, unit 0 active.
void testUnbind() {
    // Goes from unit 3 down to unit 0, so unit 0 is the active unit at the end.
    for (int k = 3; k >= 0; --k) {
        glActiveTexture(GLenum(GL_TEXTURE0 + k));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    for (GLuint i = 0; i < 4; ++i)
        glDisableVertexAttribArray(i);
}

// A different function pointer from testUnbind, so drawObject treats whatever was drawn before as
// another material and must call it, then bind.
void otherUnbind() {
    ++otherUnbindCalls;
    testUnbind();
}

// One vertex: position, vector A, vector B, texture coordinate.
struct Vertex {
    // The record layouts in QuadBuffers take fields from this struct in order, skipping any the
    // layout does not hold.
    float p[3], a[3], b[3], uv[2];
};

// Buffers holding `lead` junk records, then the four vertices in the record
// layout, and `indexLead` junk bytes before six indices of the given type.
struct QuadBuffers {
    QuadBuffers(const Vertex (&v)[4], int recordSize, GLenum indexType, int lead,
                int indexLead) {
        // Junk bytes, 0xEE, fill the `lead` records and any part of a record the layout does not
        // use.
        std::vector<unsigned char> bytes(size_t(recordSize) * size_t(lead + 4), 0xEE);
        for (int i = 0; i < 4; ++i) {
            // Record i of the quad starts after the lead, at recordSize × (lead + i).
            float* out = reinterpret_cast<float*>(&bytes[size_t(recordSize) * size_t(lead + i)]);
            std::copy(v[i].p, v[i].p + 3, out);
            // A 20-byte record holds position and texture coordinate (5 floats). 36 bytes holds
            // position, A and B (9 floats). 44 bytes holds all four (11 floats).
            if (recordSize == 20) {
                std::copy(v[i].uv, v[i].uv + 2, out + 3);
                continue;
            }
            std::copy(v[i].a, v[i].a + 3, out + 3);
            std::copy(v[i].b, v[i].b + 3, out + 6);
            if (recordSize == 44)
                std::copy(v[i].uv, v[i].uv + 2, out + 9);
        }
        // For example, 36-byte records with lead 3 start the quad at byte 108.
        vertexOffset = uint32_t(recordSize * lead);
        // indexLead bytes of 0xFF come before the indices.
        std::vector<unsigned char> indices(size_t(indexLead), 0xFF);
        // Two triangles, 0-1-2 and 0-2-3, cover the quad.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) {
            if (indexType == GL_UNSIGNED_BYTE) {
                indices.push_back((unsigned char)i);
            } else {
                indices.push_back((unsigned char)i);
                indices.push_back(0);
            }
        }
        indexOffset = uint32_t(indexLead);
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size()), indices.data(),
                     GL_STATIC_DRAW);
        // Both buffers are unbound, so drawObject must bind its own.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Deletes both buffers when the quad goes out of scope.
    ~QuadBuffers() {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
    }
    GLuint vertexBuffer = 0, indexBuffer = 0;
    uint32_t vertexOffset = 0, indexOffset = 0;
};

// Record size for an attribute count: 2 gives 20, 3 gives 36, anything else gives 44, the three
// layouts QuadBuffers writes.
int recordSizeOf(const ProgramDesc& d) {
    return d.attributeCount == 2 ? 20 : d.attributeCount == 3 ? 36 : 44;
}

// Six indices starting at the buffers' offsets, drawn with testBind and testUnbind and the
// program's own row string.
ObjectDraw objectFor(const ProgramDesc& d, const QuadBuffers& q, GLenum indexType, bool cull) {
    return ObjectDraw{testUnbind, testBind, d.rowColumns, recordSizeOf(d), q.vertexOffset,
                      indexType, 6, q.indexOffset, cull};
}

struct Box {
    // Starts empty, with min above max; coveredPixels widens it for each covered pixel.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// The pixels drawn over the grey background: the blending of
// beginCoverage turns every fragment, whatever its colour, into 0.25.
void beginCoverage() {
    // Background 0.5. With the source factor zero and the destination factor 1 − dst, each covered
    // pixel becomes 0.5 × (1 − 0.5) = 0.25.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_DST_COLOR);
}

// Restores the default blend state and a black clear colour, then boxes the pixels whose red
// channel is below 0.4, which separates 0.25 from 0.5.
Box coveredPixels() {
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<float> red(size_t(kSize) * kSize);
    // Float rows are always a multiple of 4 bytes, so alignment 4 adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kSize, kSize, GL_RED, GL_FLOAT, red.data());
    Box box;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (red[size_t(y) * kSize + size_t(x)] < 0.4f) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
    return box;
}

// A 1.2 × 0.7 quad in the z = 0 plane, away from the origin, so a wrong row shows up as a shift or
// a change in size.
const Vertex kQuad[4] = {
    {{-0.5f, -0.3f, 0.0f}, {0, 1, 0}, {1, 0, 0}, {0, 0}},
    {{0.7f, -0.3f, 0.0f}, {0, 1, 0}, {1, 0, 0}, {1, 0}},
    {{0.7f, 0.4f, 0.0f}, {0, 1, 0}, {1, 0, 0}, {1, 1}},
    {{-0.5f, 0.4f, 0.0f}, {0, 1, 0}, {1, 0, 0}, {0, 1}},
};

// Swaps entries 0–3 with entries 4–7 of m.
Matrix4 swapFirstColumns(const Matrix4& m) {
    Matrix4 r = m;
    for (int i = 0; i < 4; ++i)
        std::swap(r.m[i], r.m[4 + i]);
    return r;
}

// Each program's object rows, built by the draw helper from its row string,
// put the quad where projection x view x world puts it: a row that holds the
// wrong column moves or distorts it.
TEST(ContentGL, ObjectRowsPlaceTheGeometry) {
    const Matrix4 world = matrixFromTranslationRotation(
        {0.1f, -0.2f, 0.3f}, quaternionFromEuler({0.2f, 0.35f, 0.1f}));
    const Matrix4 view = matrixFromTranslationRotation(
        {0.05f, 0.0f, -3.0f}, quaternionFromEuler({0.0f, 0.0f, 0.4f}));
    const Matrix4 projection = perspectiveMatrix({1.5f, 1.8f}, {0.1f, -0.05f}, 0.5f, 10.0f);
    // Where the quad should land, in window pixels.
    float lowX = 1e9f, lowY = 1e9f, highX = -1e9f, highY = -1e9f;
    // Reference transform: projection × view × world, the order the existing comment names.
    Matrix4 pvw = multiplyMatrices(projection, multiplyMatrices(view, world));
    for (const Vertex& v : kQuad) {
        Vec4 clip = transformVec4(pvw, {v.p[0], v.p[1], v.p[2], 1.0f});
        // Perspective divide, then NDC to pixels. For example, ndc x = 0 maps to (0 + 1) × 0.5 ×
        // 128 = 64.
        float x = (clip.x / clip.w + 1.0f) * 0.5f * kSize;
        float y = (clip.y / clip.w + 1.0f) * 0.5f * kSize;
        lowX = std::min(lowX, x), highX = std::max(highX, x);
        lowY = std::min(lowY, y), highY = std::max(highY, y);
    }
    // The quad must be wider than 20 pixels, so the 1.5-pixel tolerance below is meaningful.
    ASSERT_GT(highX - lowX, 20.0f);
    for (const ProgramCase& c : allPrograms()) {
        const ProgramDesc& d = *c.desc;
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.material) + " " + d.name);
        // No textures and zeroed material vectors: coverage does not depend on colour.
        TestMaterial m{build(d), &d, projection, {}, {0, 0, 0, 0}};
        // The road's "phong2" reads its block's projection columns as 1, 0, 2, 3.
        if (std::string(c.cls) == "road" && c.material == 2)
            m.projection = swapFirstColumns(projection);
        boundMaterial = &m;
        // 20-byte records use byte indices and the others use 16-bit indices, so both index types
        // are drawn.
        GLenum indexType = recordSizeOf(d) == 20 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
        // Three junk records and six junk index bytes, so nonzero vertex and index offsets are
        // exercised.
        QuadBuffers q(kQuad, recordSizeOf(d), indexType, 3, 6);
        // No culling, so the quad covers pixels whatever its winding.
        ObjectDraw object = objectFor(d, q, indexType, false);
        DrawNode node{};
        node.world = world;
        beginCoverage();
        // Coming from otherUnbind, the draw must unbind it and bind this material; it returns the
        // object's own unbind as the new current one.
        UnbindFunc result =
            drawObject(&node, otherUnbind, object, view, m.built.object, q.vertexBuffer,
                       q.indexBuffer);
        EXPECT_EQ(result, testUnbind);
        Box box = coveredPixels();
        EXPECT_NEAR(box.minX, lowX, 1.5f);
        // maxX is the last covered pixel, so its right edge at maxX + 1 is compared with highX.
        EXPECT_NEAR(box.maxX + 1, highX, 1.5f);
        EXPECT_NEAR(box.minY, lowY, 1.5f);
        EXPECT_NEAR(box.maxY + 1, highY, 1.5f);
        testUnbind();
        glUseProgram(0);
        glDeleteProgram(m.built.program);
    }
}

TEST(ContentGL, DrawSkipsTheBindForItsOwnMaterial) {
    // A program with 36-byte records and 16-bit indices.
    const ProgramDesc& d = mechaPrograms[3];
    TestMaterial m{build(d), &d, identityMatrix(), {}, {0, 0, 0, 0}};
    boundMaterial = &m;
    QuadBuffers q(kQuad, 36, GL_UNSIGNED_SHORT, 0, 0);
    ObjectDraw object = objectFor(d, q, GL_UNSIGNED_SHORT, true);
    DrawNode node{};
    node.world = translationMatrix({1.0f, 2.0f, 3.0f});
    Matrix4 view = translationMatrix({0.0f, 0.0f, -4.0f});

    // The previous material is otherUnbind, so one unbind and one bind are expected.
    bindCalls = otherUnbindCalls = 0;
    EXPECT_EQ(drawObject(&node, otherUnbind, object, view, m.built.object, q.vertexBuffer,
                         q.indexBuffer),
              testUnbind);
    EXPECT_EQ(otherUnbindCalls, 1);
    EXPECT_EQ(bindCalls, 1);
    GLint culling = 0, face = 0;
    glGetIntegerv(GL_CULL_FACE, &culling);
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    // With cull set, the draw enables culling of back faces.
    EXPECT_EQ(culling, GL_TRUE);
    EXPECT_EQ(face, GL_BACK);

    // Same material: no unbind, no bind, but the rows of the new object.
    node.world = translationMatrix({5.0f, 6.0f, 7.0f});
    object.cull = false;
    bindCalls = otherUnbindCalls = 0;
    // The current unbind is now the object's own, so the draw skips both unbind and bind.
    EXPECT_EQ(drawObject(&node, testUnbind, object, view, m.built.object, q.vertexBuffer,
                         q.indexBuffer),
              testUnbind);
    EXPECT_EQ(bindCalls, 0);
    EXPECT_EQ(otherUnbindCalls, 0);
    glGetIntegerv(GL_CULL_FACE, &culling);
    // Clearing object.cull turns culling off even without a bind.
    EXPECT_EQ(culling, GL_FALSE);
    // "phong2" keeps the translation column in row 6.
    GLfloat row[4] = {0, 0, 0, 0};
    // The rows hold view × world, so the translation reads (5, 6, 7 − 4 = 3).
    getUniformfv(m.built.program, glGetUniformLocation(m.built.program, "_h[6]"), row);
    EXPECT_EQ(row[0], 5.0f);
    EXPECT_EQ(row[1], 6.0f);
    EXPECT_EQ(row[2], 3.0f);
    testUnbind();
    glUseProgram(0);
    glDeleteProgram(m.built.program);
}

// Two materials whose unbind bodies match (the mecha's 2 and 5): the second
// draw still binds its own program and texture.
TEST(ContentGL, MaterialsWithTheSameUnbindBodyBindTheirOwn) {
    // Static, so the captureless lambdas below can refer to them and still convert to plain bind
    // function pointers.
    static TestMaterial second;
    static TestMaterial first;
    // Reassigned here, so each run of the test starts from freshly built programs.
    first = TestMaterial{build(mechaPrograms[2]), &mechaPrograms[2], identityMatrix(), {}, {}};
    second = TestMaterial{build(mechaPrograms[5]), &mechaPrograms[5], identityMatrix(), {}, {}};
    GLuint textures[2];
    // Two 1x1 textures, so the bound texture shows which material was bound last.
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        unsigned char rgb[3] = {1, 2, 3};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    first.textures[0] = textures[0];
    second.textures[0] = textures[1];
    QuadBuffers q(kQuad, 36, GL_UNSIGNED_SHORT, 0, 0);
    auto bindFirst = [](void*) {
        boundMaterial = &first;
        testBind(nullptr);
    };
    auto bindSecond = [](void*) {
        boundMaterial = &second;
        testBind(nullptr);
    };
    // Each draw carries its own unbind body and its own bind lambda.
    ObjectDraw a{mechaUnbindMaterial2, bindFirst, mechaPrograms[2].rowColumns, 36,
                 q.vertexOffset, GL_UNSIGNED_SHORT, 6, q.indexOffset, false};
    ObjectDraw b{mechaUnbindMaterial5, bindSecond, mechaPrograms[5].rowColumns, 36,
                 q.vertexOffset, GL_UNSIGNED_SHORT, 6, q.indexOffset, false};
    DrawNode node{};
    node.world = identityMatrix();
    bindCalls = 0;
    UnbindFunc current = drawObject(&node, testUnbind, a, identityMatrix(), first.built.object,
                                    q.vertexBuffer, q.indexBuffer);
    EXPECT_EQ(current, mechaUnbindMaterial2);
    // Passes the unbind returned by the first draw as the current one.
    current = drawObject(&node, current, b, identityMatrix(), second.built.object,
                         q.vertexBuffer, q.indexBuffer);
    EXPECT_EQ(current, mechaUnbindMaterial5);
    // Both draws bound: one bind per material.
    EXPECT_EQ(bindCalls, 2);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(GLuint(program), second.built.program);
    EXPECT_EQ(GLuint(boundTexture()), textures[1]);
    // Calls the second material's unbind body, which must clear the texture it bound.
    current();
    EXPECT_EQ(boundTexture(), 0);
    glUseProgram(0);
    glDeleteProgram(first.built.program);
    glDeleteProgram(second.built.program);
    glDeleteTextures(2, textures);
}

// Every unbind body undoes a bind of its texture and array counts and ends on
// unit 0 with the program still bound.
TEST(ContentGL, UnbindBodiesUndoTheirBind) {
    // An unbind body and the number of textures and vertex arrays a matching bind uses.
    struct Case {
        UnbindFunc body;
        int textures, arrays;
    } cases[] = {
        {unbind1Textures2Arrays, 1, 2}, {unbind1Textures3Arrays, 1, 3},
        {unbind1Textures4Arrays, 1, 4}, {unbind2Textures4Arrays, 2, 4},
        {unbind3Textures2Arrays, 3, 2}, {unbind3Textures4Arrays, 3, 4},
        {unbind4Textures4Arrays, 4, 4},
    };
    // One program serves every case; only the texture and array counts change between binds.
    const ProgramDesc& d = mechaPrograms[7];
    Built built = build(d);
    GLuint names[4];
    glGenTextures(4, names);
    for (GLuint t : names) {
        glBindTexture(GL_TEXTURE_2D, t);
        unsigned char rgb[3] = {1, 2, 3};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // A translation projection: its fourth column is read back below as "_e[3]", x = 1 and z = 3.
    Matrix4 projection = translationMatrix({1.0f, 2.0f, 3.0f});
    Vec4 material[9] = {};
    // Distinct values in the last material vector, read back as "_f[8]".
    material[8] = {9.0f, 8.0f, 7.0f, 6.0f};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        bindMaterialState(built.program, c.arrays, built.projection, projection, built.material,
                          material, 9, names, c.textures);
        GLint active = 0, enabled = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        // The bind leaves its last unit active; for example, three textures leave GL_TEXTURE2
        // active.
        EXPECT_EQ(active, GLint(GL_TEXTURE0 + c.textures - 1)) << "the last unit stays active";
        for (int k = 0; k < c.textures; ++k) {
            glActiveTexture(GLenum(GL_TEXTURE0 + k));
            EXPECT_EQ(GLuint(boundTexture()), names[k]);
        }
        // Restores the unit the bind left active, so the unbind body starts from the state the
        // bind produced.
        glActiveTexture(GLenum(GL_TEXTURE0 + c.textures - 1));
        for (int a = 0; a < 4; ++a) {
            getVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ(enabled != 0, a < c.arrays) << "array " << a;
        }
        GLfloat e3[4], f8[4];
        getUniformfv(built.program, glGetUniformLocation(built.program, "_e[3]"), e3);
        getUniformfv(built.program, glGetUniformLocation(built.program, "_f[8]"), f8);
        EXPECT_EQ(e3[0], 1.0f);
        EXPECT_EQ(e3[2], 3.0f);
        EXPECT_EQ(f8[0], 9.0f);
        EXPECT_EQ(f8[3], 6.0f);

        // Runs the unbind body under test.
        c.body();
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        // Every body ends on unit 0.
        EXPECT_EQ(active, GLint(GL_TEXTURE0));
        for (int k = 0; k < 4; ++k) {
            glActiveTexture(GLenum(GL_TEXTURE0 + k));
            EXPECT_EQ(boundTexture(), 0) << "unit " << k;
        }
        glActiveTexture(GL_TEXTURE0);
        for (int a = 0; a < 4; ++a) {
            getVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ(enabled, 0) << "array " << a;
        }
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // Unbinding leaves the program in use.
        EXPECT_EQ(GLuint(program), built.program);
    }
    glUseProgram(0);
    glDeleteProgram(built.program);
    glDeleteTextures(4, names);
}

// Reads one pixel as four floats in RGBA order.
void readPixel(int x, int y, float* rgba) {
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
}

// A full-viewport quad, positions in clip space (projection and rows identity).
const Vertex kScreen[4] = {
    {{-1, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0}},
    {{1, -1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0}},
    {{1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1}},
    {{-1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1}},
};

// A w×h RGB texture with nearest filtering and level 0 only.
GLuint makeTexture(int w, int h, const std::vector<unsigned char>& rgb) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows of 3-byte texels are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // A non-mipmap minifying filter keeps a single-level texture complete, and nearest filtering
    // returns single texels unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// Draws the full-screen quad with identity world and view, starting from otherUnbind so the
// material is always bound, then clears all texture units and arrays. The quad's buffers are
// deleted on return.
void drawScreen(const ProgramDesc& d, TestMaterial& m) {
    boundMaterial = &m;
    GLenum type = GL_UNSIGNED_SHORT;
    QuadBuffers q(kScreen, recordSizeOf(d), type, 0, 0);
    ObjectDraw object = objectFor(d, q, type, false);
    DrawNode node{};
    node.world = identityMatrix();
    drawObject(&node, otherUnbind, object, identityMatrix(), m.built.object, q.vertexBuffer,
               q.indexBuffer);
    testUnbind();
    glUseProgram(0);
}

// The mesh coordinate (0, 1) reads the first stored texel row.
TEST(ContentGL, TexturesAreSampledUpsideDown) {
    // Two rows of one texel each: the first stored row is red (255, 0, 0) and the second is blue
    // (0, 0, 255).
    GLuint t = makeTexture(1, 2, {255, 0, 0, 0, 0, 255});
    const ProgramDesc& d = overlayPrograms[0];
    // First material vector all ones; texture t on unit 0.
    TestMaterial m{build(d), &d, identityMatrix(), {{1, 1, 1, 1}}, {t}};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawScreen(d, m);
    float top[4], bottom[4];
    // A pixel near the top, where the texture coordinate v is near 1, must show the first stored
    // row (red); a pixel near the bottom must show blue.
    readPixel(kSize / 2, kSize - 4, top);
    readPixel(kSize / 2, 3, bottom);
    EXPECT_FLOAT_EQ(top[0], 1.0f);
    EXPECT_FLOAT_EQ(top[2], 0.0f);
    EXPECT_FLOAT_EQ(bottom[0], 0.0f);
    EXPECT_FLOAT_EQ(bottom[2], 1.0f);
    glDeleteProgram(m.built.program);
    glDeleteTextures(1, &t);
}

// The lambert programs output alpha 0: with the engine's blending their
// colour adds onto what lies behind.
TEST(ContentGL, LambertColourIsAdded) {
    // Texel (128, 64, 0).
    GLuint t = makeTexture(1, 1, {128, 64, 0});
    const ProgramDesc& d = mechaPrograms[4];
    TestMaterial m{build(d), &d, identityMatrix(), {}, {t}};
    // Background (0, 0.25, 0.5).
    glClearColor(0.0f, 0.25f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // With source alpha 0, ONE / ONE_MINUS_SRC_ALPHA gives src + dst. For example, green is 0.25 +
    // 64/255 ≈ 0.501.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawScreen(d, m);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    float rgba[4];
    readPixel(kSize / 2, kSize / 2, rgba);
    EXPECT_NEAR(rgba[0], 128.0f / 255.0f, 0.01f);
    EXPECT_NEAR(rgba[1], 0.25f + 64.0f / 255.0f, 0.01f);
    EXPECT_NEAR(rgba[2], 0.5f, 0.01f);
    glClearColor(0, 0, 0, 1);
    glDeleteProgram(m.built.program);
    glDeleteTextures(1, &t);
}

// A light closer than 1 unit is not amplified ("phong2" of the tunnel: diffuse
// x 0.8 plus specular x 0.5, environment black).
TEST(ContentGL, CloseLightIsNotAmplified) {
    // The tunnel's program at index 1.
    const ProgramDesc& d = tunnelPrograms[1];
    Matrix4 projection = perspectiveMatrix({1.0f, 1.0f}, {0.0f, 0.0f}, 0.5f, 10.0f);
    // Texture name 0: no texture bound.
    TestMaterial m{build(d), &d, projection, {}, {0}};
    m.material[0] = {0.5f, 0.0f, 0.0f, 0.0f};  // light A colour
    m.material[3] = {0.0f, 0.0f, -1.5f, 0.0f}; // light A, 0.5 in front of the surface
    m.material[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    m.material[5] = {0.0f, 1.0f, 0.0f, 0.0f};
    m.material[6] = {0.0f, 0.0f, 1.0f, 0.0f};
    boundMaterial = &m;
    // A 6 × 6 wall that covers the centre of the view.
    const Vertex wall[4] = {
        {{-3, -3, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0}},
        {{3, -3, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0}},
        {{3, 3, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1}},
        {{-3, 3, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1}},
    };
    QuadBuffers q(wall, 36, GL_UNSIGNED_SHORT, 0, 0);
    ObjectDraw object = objectFor(d, q, GL_UNSIGNED_SHORT, false);
    DrawNode node{};
    // Moves the wall to z = −2, so a light at z = −1.5 is 0.5 away from it.
    node.world = translationMatrix({0.0f, 0.0f, -2.0f});
    // Clears with the current clear colour, so the reading below holds only this draw's output.
    glClear(GL_COLOR_BUFFER_BIT);
    drawObject(&node, otherUnbind, object, identityMatrix(), m.built.object, q.vertexBuffer,
               q.indexBuffer);
    testUnbind();
    glUseProgram(0);
    float rgba[4];
    // Centre pixel, in front of the light.
    readPixel(kSize / 2, kSize / 2, rgba);
    // The black environment takes the diffuse term away; the specular term is
    // 0.5 x 0.5 capped, 1.0 x 0.5 uncapped (r = 2).
    EXPECT_NEAR(rgba[0], 0.25f, 0.02f);
    // The light has no green, so green stays near 0.
    EXPECT_NEAR(rgba[1], 0.0f, 0.01f);
    glDeleteProgram(m.built.program);
}

} // namespace
