/*
 * Builds the 17 texture resources from raw texels packed back to back in the data file. Each
 * textureResources row names an init function that passes its first image index and image count to
 * createTextures, which generates GL names into the resource object; createTexture then uploads
 * each image from fileData plus its offset. The destroy and link functions work on that same
 * object, which holds one 4-byte name, or three for "overlay.#". A row's size, destroy and link
 * must therefore agree with the number of images its init function creates.
 */
#include "content/Textures.h"

#include <vrex/Content.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <cstring>

namespace {

// The table's internalFormat and format fields hold these GL enum values; internalFormat is cast
// to GLint for glTexImage2D.
constexpr uint32_t RGBA8 = 0x8058, RGB8 = 0x8051, LUMINANCE8 = 0x8040;
constexpr uint32_t RGBA = 0x1908, RGB = 0x1907, LUMINANCE = 0x1909;

// Uploads image i into `name` and sets up its filtering.
void createTexture(GLuint name, const void* fileData, const TextureImage& image) {
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is read from the file, which stores no further levels, so a mipmapped texture's
    // chain comes solely from glGenerateMipmap.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(image.internalFormat), image.width, image.height, 0,
                 image.format, GL_UNSIGNED_BYTE,
                 static_cast<const unsigned char*>(fileData) + image.offset);
    if (image.mipmapped) {
        // Magnification and wrap keep their defaults (linear, repeat).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // Must follow the level-0 upload, since the chain is built from the texture's current
        // level 0.
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Non-mipmapped textures clamp at the edges instead of keeping the default repeat.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void createTextures(void* object, const void* fileData, int firstImage, int count) {
    GLuint* names = static_cast<GLuint*>(object);
    // object must have room for count names; image firstImage + i is uploaded into names[i].
    glGenTextures(count, names);
    for (int i = 0; i < count; ++i)
        createTexture(names[i], fileData, textureImages[firstImage + i]);
}

} // namespace

// Offsets are consecutive: each image starts where the previous one's width × height ×
// bytesPerTexel ends. For example, Credits takes 1024 × 378 × 4 = 0x17A000 bytes, which is the
// offset of Greetings. The three "overlay.#" entries are images 12 to 14.
const TextureImage textureImages[19] = {
    {"Credits", RGBA8, RGBA, 1024, 378, 4, 0x0000000, false},
    {"Greetings", LUMINANCE8, LUMINANCE, 512, 1024, 1, 0x017A000, true},
    {"cricleAdditive_C_00", RGB8, RGB, 1024, 1024, 3, 0x01FA000, true},
    {"enviroment_C_00", LUMINANCE8, LUMINANCE, 64, 64, 1, 0x04FA000, true},
    {"enviroment_C_01", RGB8, RGB, 512, 512, 3, 0x04FB000, true},
    {"enviroment_C_02", RGB8, RGB, 512, 512, 3, 0x05BB000, true},
    {"enviroment_C_03", RGB8, RGB, 512, 512, 3, 0x067B000, true},
    {"mechObjectA_N_00", RGB8, RGB, 512, 512, 3, 0x073B000, true},
    {"mechObjectB_G_00", RGB8, RGB, 256, 256, 3, 0x07FB000, true},
    {"mechObjectB_N_00", RGB8, RGB, 512, 512, 3, 0x082B000, true},
    {"mechObjectC_G_00", RGB8, RGB, 256, 256, 3, 0x08EB000, true},
    {"mechObjectC_N_00", RGB8, RGB, 256, 256, 3, 0x091B000, true},
    {"overlay.#", RGB8, RGB, 1024, 768, 3, 0x094B000, false},
    {"overlay.#", RGB8, RGB, 1024, 768, 3, 0x0B8B000, false},
    {"overlay.#", RGB8, RGB, 1024, 768, 3, 0x0DCB000, false},
    {"ringAdditive_C_00", RGB8, RGB, 512, 256, 3, 0x100B000, true},
    {"tunneltile_C_00", RGB8, RGB, 512, 512, 3, 0x106B000, true},
    {"tunneltile_N_00", RGB8, RGB, 512, 512, 3, 0x112B000, true},
    {"tunneltile_S_00", RGB8, RGB, 512, 512, 3, 0x11EB000, true},
};

// The third argument is the image's index in textureImages and the fourth the image count; only
// the overlay takes more than one.
void textureInitCredits(void* o, const void* f) { createTextures(o, f, 0, 1); }
void textureInitGreetings(void* o, const void* f) { createTextures(o, f, 1, 1); }
void textureInitCricleAdditiveC00(void* o, const void* f) { createTextures(o, f, 2, 1); }
void textureInitEnviromentC00(void* o, const void* f) { createTextures(o, f, 3, 1); }
void textureInitEnviromentC01(void* o, const void* f) { createTextures(o, f, 4, 1); }
void textureInitEnviromentC02(void* o, const void* f) { createTextures(o, f, 5, 1); }
void textureInitEnviromentC03(void* o, const void* f) { createTextures(o, f, 6, 1); }
void textureInitMechObjectAN00(void* o, const void* f) { createTextures(o, f, 7, 1); }
void textureInitMechObjectBG00(void* o, const void* f) { createTextures(o, f, 8, 1); }
void textureInitMechObjectBN00(void* o, const void* f) { createTextures(o, f, 9, 1); }
void textureInitMechObjectCG00(void* o, const void* f) { createTextures(o, f, 10, 1); }
void textureInitMechObjectCN00(void* o, const void* f) { createTextures(o, f, 11, 1); }
// One glGenTextures for all three images.
void textureInitOverlay(void* o, const void* f) { createTextures(o, f, 12, 3); }
void textureInitRingAdditiveC00(void* o, const void* f) { createTextures(o, f, 15, 1); }
void textureInitTunneltileC00(void* o, const void* f) { createTextures(o, f, 16, 1); }
void textureInitTunneltileN00(void* o, const void* f) { createTextures(o, f, 17, 1); }
void textureInitTunneltileS00(void* o, const void* f) { createTextures(o, f, 18, 1); }

// The count deleted must match the names that the init function generated into the same object.
void textureDestroy1(void* object) { glDeleteTextures(1, static_cast<GLuint*>(object)); }
void textureDestroy3(void* object) { glDeleteTextures(3, static_cast<GLuint*>(object)); }
// 4 bytes is the size of one GLuint name, 12 the size of three.
void textureLink1(const void* object, void* slot) { std::memcpy(slot, object, 4); }
void textureLink3(const void* object, void* slot) { std::memcpy(slot, object, 12); }

// The 4 is the byte size of the resource object, one texture name.
#define TEXTURE_ROW(name, init) \
    {name, ValueType::Texture2D, 4, init, textureDestroy1, textureLink1}

// Rows follow the byte order of the names (capitals first), which is also the order of
// textureImages. The overlay row is an array of three Texture2D of 12 bytes, paired with the
// three-name destroy and link functions.
const ResourceDesc textureResources[17] = {
    TEXTURE_ROW("Credits", textureInitCredits),
    TEXTURE_ROW("Greetings", textureInitGreetings),
    TEXTURE_ROW("cricleAdditive_C_00", textureInitCricleAdditiveC00),
    TEXTURE_ROW("enviroment_C_00", textureInitEnviromentC00),
    TEXTURE_ROW("enviroment_C_01", textureInitEnviromentC01),
    TEXTURE_ROW("enviroment_C_02", textureInitEnviromentC02),
    TEXTURE_ROW("enviroment_C_03", textureInitEnviromentC03),
    TEXTURE_ROW("mechObjectA_N_00", textureInitMechObjectAN00),
    TEXTURE_ROW("mechObjectB_G_00", textureInitMechObjectBG00),
    TEXTURE_ROW("mechObjectB_N_00", textureInitMechObjectBN00),
    TEXTURE_ROW("mechObjectC_G_00", textureInitMechObjectCG00),
    TEXTURE_ROW("mechObjectC_N_00", textureInitMechObjectCN00),
    {"overlay.#", ValueType::array(3, ValueType::Texture2D), 12, textureInitOverlay,
     textureDestroy3, textureLink3},
    TEXTURE_ROW("ringAdditive_C_00", textureInitRingAdditiveC00),
    TEXTURE_ROW("tunneltile_C_00", textureInitTunneltileC00),
    TEXTURE_ROW("tunneltile_N_00", textureInitTunneltileN00),
    TEXTURE_ROW("tunneltile_S_00", textureInitTunneltileS00),
};
