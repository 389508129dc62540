// The content under real GL (Mesa under the test's own Xvfb): texture
// creation from a data file, the 17 programs, the bind/unbind functions and
// the draw helpers.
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
#include <fstream>
#include <string>
#include <vector>

namespace {

// Side in pixels of the square test window and of the viewport set to cover it.
constexpr int kSize = 128;

} // namespace

// From libGL; <GL/glx.h> is not included because its X11 macros (Bool) clash.
extern "C" void (*glXGetProcAddress(const GLubyte* name))();

namespace {

// Queries the production does not load; the tests take them from GLX.
template <class F>
F glxFunction(const char* name) {
    // glXGetProcAddress hands back a generic function pointer; it is cast to F, so F must match
    // the named function's real signature.
    return reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// The length output is passed as null, so the name comes back only as a null-terminated string
// within size bytes.
void getActiveUniform(GLuint program, GLuint index, GLsizei size, GLint* count, GLenum* type,
                      char* name) {
    // Looked up on the first call only; the static pointer is reused by every later call.
    static auto f = glxFunction<PFNGLGETACTIVEUNIFORMPROC>("glGetActiveUniform");
    f(program, index, size, nullptr, count, type, name);
}

void getUniformiv(GLuint program, GLint location, GLint* value) {
    static auto f = glxFunction<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
    f(program, location, value);
}

void getUniformfv(GLuint program, GLint location, GLfloat* value) {
    static auto f = glxFunction<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
    f(program, location, value);
}

// Every text written to the log by this process, appended by CaptureChannel; a test clears it
// before a step and expects it to stay empty.
std::vector<std::string> logged;

class CaptureChannel : public vrex::LogChannel {
public:
    void write(const std::string& text, vrex::Log::Priority, const char*, int) override {
        logged.push_back(text);
    }
};

class WindowEnvironment : public ::testing::Environment {
public:
    // Runs once before any test: the log is initialised before the capturing channel is added, and
    // the window gives every test a current GL context.
    void SetUp() override {
        vrex::Log::init();
        vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new CaptureChannel));
        ASSERT_TRUE(vrex::createWindow(vrex::StringRef("content", 7),
                                       vrex::WindowFlags::Windowed, kSize, kSize));
        glViewport(0, 0, kSize, kSize);
    }
    // Undoes SetUp in reverse order, window before log.
    void TearDown() override {
        vrex::destroyWindow();
        vrex::Log::close();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A fresh directory under /tmp for the lifetime of the object; the destructor removes it with
// everything in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/content-gl-XXXXXX";
        // mkdtemp fills the XXXXXX of the pattern in place and returns it as the new directory's
        // path.
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// The texel byte j of image k: distinct per image and per row.
unsigned char texel(int image, uint32_t j) { return (unsigned char)(j * 31u + uint32_t(image) * 17u + (j >> 9)); }

// A data file of `size` bytes whose texel regions hold the pattern above.
std::string writeDataFile(const TempDir& dir, uint32_t size) {
    // Bytes outside the texel regions stay zero.
    std::vector<unsigned char> bytes(size, 0);
    for (int k = 0; k < 19; ++k) {
        const TextureImage& image = textureImages[k];
        uint32_t n = uint32_t(image.width * image.height * image.bytesPerTexel);
        // j stops at the image's own byte count, and the second bound keeps writes inside a
        // shortened file, so a file one byte short still holds every texel that fits.
        for (uint32_t j = 0; j < n && image.offset + j < size; ++j)
            bytes[image.offset + j] = texel(k, j);
    }
    std::string path = dir.path + "/torvelquinde.dat";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The name bound to GL_TEXTURE_2D on the active unit, 0 when none is.
int boundTexture() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// First, while this process has made no texture yet.
TEST(ContentGL, ShortDataFileIsRefusedBeforeAnyTexture) {
    TempDir dir;
    std::string path = writeDataFile(dir, layout::kDataFileSize - 1);
    vrex::Engine engine;
    try {
        engine.loadFile(path, &productionContent);
        FAIL() << "a short data file loaded";
    } catch (const vrex::DataException& e) {
        // Both the reason code and its message text are checked.
        EXPECT_EQ(e.reason, vrex::DataException::UnexpectedEndOfFile);
        EXPECT_STREQ(e.what(), "unexpected end of file");
    }
    // A refused load must leave the engine with no file.
    EXPECT_TRUE(engine.files.empty());
    // No texture exists yet in this process, so any live name in this range would come from the
    // refused load.
    for (GLuint name = 1; name < 64; ++name)
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " was created";
}

// Width of a level of the bound texture; GL reports 0 for a level that was never specified.
int levelWidth(int level) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    return w;
}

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
    // top is the highest level of a full chain: e.g. 512 x 256 gives 512 >> 9 = 1, so top is 9.
    int top = 0;
    while ((std::max(image.width, image.height) >> top) > 1)
        ++top;
    if (image.mipmapped) {
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        // Holds for non-square images too: for 512 x 1024 top is 10 and level 10 is max(1, 512 >>
        // 10) = 1 wide.
        EXPECT_EQ(levelWidth(top), 1) << "no full mipmap chain";
        EXPECT_EQ(levelWidth(1), std::max(1, image.width / 2));
    } else {
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(levelWidth(1), 0) << "a clamped texture has levels beyond 0";
    }
    // Level 0 holds the file's texels unchanged, the first stored row as row 0.
    size_t n = size_t(image.width) * size_t(image.height) * size_t(image.bytesPerTexel);
    std::vector<unsigned char> texels(n);
    // Rows are read back with no padding, matching the tightly packed rows of the file.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, image.format, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), file.begin() + image.offset))
        << "texels differ from the file";
}

// The whole file as bytes, empty when it cannot be opened.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void checkLoadedFile(const std::string& path) {
    std::vector<unsigned char> file = readFile(path);
    vrex::Engine engine;
    int index = engine.loadFile(path, &productionContent);
    ASSERT_EQ(index, 0);
    // Loading must leave no texture bound.
    EXPECT_EQ(boundTexture(), 0) << "a texture stays bound after loading";
    vrex::EngineFile* content = engine.files[0].get();
    ASSERT_EQ(content->getResources().count, 17);
    std::vector<GLuint> names;
    int k = 0;
    for (int r = 0; r < 17; ++r) {
        const GLuint* object = static_cast<const GLuint*>(content->getResource(r));
        // Resource 12 holds three texture names, every other resource one; k advances once per
        // image, so it indexes textureImages in file order across all 19.
        int images = r == 12 ? 3 : 1;
        for (int i = 0; i < images; ++i, ++k) {
            checkTexture(object[i], k, file);
            names.push_back(object[i]);
        }
    }
    std::vector<GLuint> unique = names;
    std::sort(unique.begin(), unique.end());
    // After sorting, std::unique returns the end only when no two names are equal.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "names repeat";
    // The overlay's link copies its three names in the order of their images.
    GLuint slot[4] = {0, 0, 0, 0xDEADBEEF};
    textureLink3(content->getResource(12), slot);
    EXPECT_EQ(slot[0], names[12]);
    EXPECT_EQ(slot[1], names[13]);
    EXPECT_EQ(slot[2], names[14]);
    EXPECT_EQ(slot[3], 0xDEADBEEFu);
    GLuint one[2] = {0, 0xDEADBEEF};
    textureLink1(content->getResource(0), one);
    EXPECT_EQ(one[0], names[0]);
    EXPECT_EQ(one[1], 0xDEADBEEFu);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Releasing the content file deletes every texture.
    engine.clear();
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " outlived its content";
}

TEST(ContentGL, LoadingCreatesTheTextures) {
    TempDir dir;
    checkLoadedFile(writeDataFile(dir, layout::kDataFileSize));
}

TEST(ContentGL, LongerFileLoadsTheSame) {
    TempDir dir;
    // Bytes past the layout's size must change nothing in what loads.
    checkLoadedFile(writeDataFile(dir, layout::kDataFileSize + 4096));
}

// The data file generator's output, when the generator has been built.
TEST(ContentGL, GeneratedFileLoads) {
    // The build tree comes from VREX_BINARY_DIR, else the current directory.
    const char* binary = std::getenv("VREX_BINARY_DIR");
    std::string tool = std::string(binary ? binary : ".") + "/tools/datagen/torvelquinde-datagen";
    if (!std::ifstream(tool).good())
        GTEST_SKIP() << "no data file generator at " << tool;
    TempDir dir;
    std::string path = dir.path + "/torvelquinde.dat";
    // The tool writes the data file to the given path; its output is discarded and only a zero
    // status is accepted.
    ASSERT_EQ(std::system(("'" + tool + "' '" + path + "' > /dev/null").c_str()), 0);
    checkLoadedFile(path);
}

// ---- programs ---------------------------------------------------------------

struct ProgramCase {
    const char* cls;
    int material;
    const ProgramDesc* desc;
};

// 17 cases in all, 8 mecha, 2 overlay, 3 road and 4 tunnel, each table walked in order.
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

struct Built {
    GLuint program;
    GLint projection, material, object;
};

// A description with materials builds a MaterialProgram and reports its material location;
// without, the no-vectors variant is built and the material location is given as -1.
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

// GL names an active array uniform either plainly or with "[0]", so both forms match; an inactive
// or absent uniform gives 0.
GLint activeSize(GLuint program, const char* name) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        // A name longer than the buffer comes back truncated and cannot match.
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
        // Cleared so only what this build logs is seen.
        logged.clear();
        Built b = build(d);
        // The message is evaluated only when the check fails, that is when logged holds at least
        // one entry.
        EXPECT_TRUE(logged.empty()) << logged.front();
        GLint linked = 0, current = 0;
        glGetProgramiv(b.program, GL_LINK_STATUS, &linked);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(linked, GL_TRUE);
        // Building must leave the new program in use.
        EXPECT_EQ(GLuint(current), b.program) << "the program is left in use";
        // Every active attribute sits at the location its name was bound to;
        // the position always is active.
        for (int i = 0; i < d.attributeCount; ++i) {
            GLint location = glGetAttribLocation(b.program, d.attributes[i]);
            // -1 is accepted because GL may drop an attribute the shaders do not use.
            EXPECT_TRUE(location == i || location == -1) << d.attributes[i] << " at " << location;
        }
        // With two attributes the position is the first and must sit at 0; otherwise it is the
        // second and must sit at 1.
        const char* position = d.attributeCount == 2 ? d.attributes[0] : d.attributes[1];
        EXPECT_EQ(glGetAttribLocation(b.program, position), d.attributeCount == 2 ? 0 : 1);
        EXPECT_NE(b.projection, -1);
        EXPECT_EQ(activeSize(b.program, "_e"), 4);
        EXPECT_NE(b.object, -1);
        // The length of rowColumns gives the number of object rows; the active array may be
        // shorter than it but never empty.
        int rows = int(std::string(d.rowColumns).size());
        EXPECT_TRUE(rows == 4 || rows == 10);
        EXPECT_LE(activeSize(b.program, d.objectRows), rows);
        EXPECT_GT(activeSize(b.program, d.objectRows), 0);
        if (d.materialCount > 0) {
            EXPECT_NE(b.material, -1);
            EXPECT_LE(activeSize(b.program, "_f"), d.materialCount);
        }
        // Each sampler uniform must hold its texture unit, its index in the list.
        for (int unit = 0; unit < d.samplerCount; ++unit) {
            GLint location = glGetUniformLocation(b.program, d.samplers[unit]);
            ASSERT_NE(location, -1) << d.samplers[unit];
            GLint value = -1;
            getUniformiv(b.program, location, &value);
            EXPECT_EQ(value, unit) << d.samplers[unit];
        }
        // Leaving the program in use would only flag it for deletion; unbinding first lets it be
        // deleted at once.
        glUseProgram(0);
        glDeleteProgram(b.program);
    }
}

} // namespace
