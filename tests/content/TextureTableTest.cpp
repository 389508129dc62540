// The textures the content makes from a data file, under real GL (Mesa under
// the test's own Xvfb), checked against the texture table of the data file
// format written out here: size, internal format, mipmap chain, filters, wrap
// modes and the texels at each image's file offset. The table is literal on
// purpose: the production's own table must never be the expectation.
#include "GLTestSupport.h"
#include "TestSupport.h"

#include "content/ProductionContent.h"

#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr uint32_t kTexelsEnd = 0x12AB000;     // the mecha vertex data follows
constexpr uint32_t kDataFileSize = 29310264;   // all the content reads

enum Kind { Clamped, Mipmapped };

// One image as the data file holds it, in file order.
struct Image {
    int resource;  // row of the resource table
    int image;     // image of that resource ("overlay.#" has three)
    const char* name;
    GLenum internalFormat, format;
    int width, height, bytesPerTexel;
    uint32_t offset, bytes;
    Kind kind;
};

const Image kImages[19] = {
    {0, 0, "Credits", GL_RGBA8, GL_RGBA, 1024, 378, 4, 0x0000000, 1548288, Clamped},
    {1, 0, "Greetings", GL_LUMINANCE8, GL_LUMINANCE, 512, 1024, 1, 0x017A000, 524288, Mipmapped},
    {2, 0, "cricleAdditive_C_00", GL_RGB8, GL_RGB, 1024, 1024, 3, 0x01FA000, 3145728, Mipmapped},
    {3, 0, "enviroment_C_00", GL_LUMINANCE8, GL_LUMINANCE, 64, 64, 1, 0x04FA000, 4096, Mipmapped},
    {4, 0, "enviroment_C_01", GL_RGB8, GL_RGB, 512, 512, 3, 0x04FB000, 786432, Mipmapped},
    {5, 0, "enviroment_C_02", GL_RGB8, GL_RGB, 512, 512, 3, 0x05BB000, 786432, Mipmapped},
    {6, 0, "enviroment_C_03", GL_RGB8, GL_RGB, 512, 512, 3, 0x067B000, 786432, Mipmapped},
    {7, 0, "mechObjectA_N_00", GL_RGB8, GL_RGB, 512, 512, 3, 0x073B000, 786432, Mipmapped},
    {8, 0, "mechObjectB_G_00", GL_RGB8, GL_RGB, 256, 256, 3, 0x07FB000, 196608, Mipmapped},
    {9, 0, "mechObjectB_N_00", GL_RGB8, GL_RGB, 512, 512, 3, 0x082B000, 786432, Mipmapped},
    {10, 0, "mechObjectC_G_00", GL_RGB8, GL_RGB, 256, 256, 3, 0x08EB000, 196608, Mipmapped},
    {11, 0, "mechObjectC_N_00", GL_RGB8, GL_RGB, 256, 256, 3, 0x091B000, 196608, Mipmapped},
    {12, 0, "overlay.#", GL_RGB8, GL_RGB, 1024, 768, 3, 0x094B000, 2359296, Clamped},
    {12, 1, "overlay.#", GL_RGB8, GL_RGB, 1024, 768, 3, 0x0B8B000, 2359296, Clamped},
    {12, 2, "overlay.#", GL_RGB8, GL_RGB, 1024, 768, 3, 0x0DCB000, 2359296, Clamped},
    {13, 0, "ringAdditive_C_00", GL_RGB8, GL_RGB, 512, 256, 3, 0x100B000, 393216, Mipmapped},
    {14, 0, "tunneltile_C_00", GL_RGB8, GL_RGB, 512, 512, 3, 0x106B000, 786432, Mipmapped},
    {15, 0, "tunneltile_N_00", GL_RGB8, GL_RGB, 512, 512, 3, 0x112B000, 786432, Mipmapped},
    {16, 0, "tunneltile_S_00", GL_RGB8, GL_RGB, 512, 512, 3, 0x11EB000, 786432, Mipmapped},
};

std::string traceOf(const Image& image) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%07X", unsigned(image.offset));
    return std::string(image.name) + " image " + std::to_string(image.image) + " at " + offset;
}

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment("textures", 64, 64));

// A byte of the texel regions that depends on its whole file position, with
// no period: an image read from any other offset differs almost everywhere.
unsigned char fileByte(uint32_t position) {
    uint32_t x = position * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    x ^= x >> 16;
    return (unsigned char)x;
}

// The smallest data file the content takes: the texel regions hold fileByte,
// the meshes and curves zeros.
std::vector<unsigned char> dataFileBytes() {
    std::vector<unsigned char> bytes(kDataFileSize, 0);
    for (uint32_t p = 0; p < kTexelsEnd; ++p)
        bytes[p] = fileByte(p);
    return bytes;
}

// The table itself: each image's bytes are its texels, the images follow one
// another without gaps and end where the mecha vertex data begins.
TEST(TextureTable, ImagesAreBackToBackUpToTheMeshes) {
    uint32_t offset = 0;
    for (const Image& image : kImages) {
        SCOPED_TRACE(traceOf(image));
        EXPECT_EQ(image.offset, offset);
        EXPECT_EQ(image.bytes, uint32_t(image.width * image.height * image.bytesPerTexel));
        offset = image.offset + image.bytes;
    }
    EXPECT_EQ(offset, kTexelsEnd);
    EXPECT_EQ(kImages[13].offset - kImages[12].offset, 0x240000u);
    EXPECT_EQ(kImages[14].offset - kImages[13].offset, 0x240000u);
}

GLint levelParameter(int level, GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint textureParameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The highest level of a full chain: the one whose larger side is 1.
int topLevel(int width, int height) {
    int top = 0;
    while ((std::max(width, height) >> top) > 1)
        ++top;
    return top;
}

void checkTexture(GLuint name, const Image& image, const std::vector<unsigned char>& file) {
    SCOPED_TRACE(traceOf(image));
    ASSERT_TRUE(glIsTexture(name));
    glBindTexture(GL_TEXTURE_2D, name);

    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), image.width);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), image.height);
    EXPECT_EQ(GLenum(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT)), image.internalFormat);

    // Mipmapped: every level from 0 to 1 x 1, halving each side down to 1,
    // in the image's internal format; clamped: level 0 alone.
    int top = image.kind == Mipmapped ? topLevel(image.width, image.height) : 0;
    for (int level = 1; level <= top; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_WIDTH), std::max(1, image.width >> level));
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), std::max(1, image.height >> level));
        EXPECT_EQ(GLenum(levelParameter(level, GL_TEXTURE_INTERNAL_FORMAT)),
                  image.internalFormat);
    }
    EXPECT_EQ(levelParameter(top + 1, GL_TEXTURE_WIDTH), 0) << "levels beyond " << top;

    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    if (image.kind == Mipmapped) {
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    } else {
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    }

    // Level 0 holds the file's bytes from the image's offset, unchanged and
    // unpadded, the first stored row as row 0.
    if (levelParameter(0, GL_TEXTURE_WIDTH) != image.width ||
        levelParameter(0, GL_TEXTURE_HEIGHT) != image.height)
        return;
    std::vector<unsigned char> texels(image.bytes + 1, 0xA5);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, image.format, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels.back(), 0xA5) << "level 0 holds more than " << image.bytes << " bytes";
    auto stored = file.begin() + image.offset;
    auto differ = std::mismatch(texels.begin(), texels.end() - 1, stored);
    EXPECT_TRUE(differ.first == texels.end() - 1)
        << "texel byte " << (differ.first - texels.begin()) << " (row "
        << (differ.first - texels.begin()) / (image.width * image.bytesPerTexel) << ") is "
        << int(*differ.first) << ", the file holds " << int(*differ.second);
}

TEST(TextureTable, LoadedTexturesMatchTheTable) {
    TempFolder folder("texture-table");
    ASSERT_FALSE(folder.path().empty());
    std::vector<unsigned char> file = dataFileBytes();
    std::string path = folder.path() + "/torvelquinde.dat";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        ASSERT_TRUE(out.good());
    }

    vrex::Engine engine;
    ASSERT_EQ(engine.loadFile(path, &productionContent), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "loading raised a GL error";
    vrex::EngineFile* content = engine.files[0].get();
    ASSERT_EQ(content->getResources().count, 17);
    std::vector<GLuint> names;
    for (const Image& image : kImages) {
        ASSERT_STREQ(productionContent.resources[image.resource].name, image.name);
        const GLuint* object = static_cast<const GLuint*>(content->getResource(image.resource));
        GLuint name = object[image.image];
        checkTexture(name, image, file);
        names.push_back(name);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
        << "two images share a texture name";
}

} // namespace
