// The 17 texture resources of the production: GL textures made from raw
// texels in the data file. Each resource object holds one GL texture name
// ("overlay.#": three). Clamped textures keep level 0 only; mipmapped ones get
// a full chain from glGenerateMipmap.
//
// The init functions need the GL thread with a current context; they query
// no GL error. The last texture stays bound (the engine's reset unbinds it).
#pragma once

#include <cstdint>

struct ResourceDesc;

// One image of a texture resource, in resource-table order.
struct TextureImage {
    const char* resource;      // resource name
    uint32_t internalFormat;   // GL_RGBA8, GL_RGB8 or GL_LUMINANCE8
    uint32_t format;           // GL_RGBA, GL_RGB or GL_LUMINANCE
    int width;
    int height;
    int bytesPerTexel;
    uint32_t offset;           // of the texels in the data file
    bool mipmapped;            // false: clamped, level 0 only
};

// The 19 images of the 17 resources ("overlay.#" has three), in file order.
extern const TextureImage textureImages[19];

// The resource table, sorted by name.
extern const ResourceDesc textureResources[17];

void textureInitCredits(void* object, const void* fileData);
void textureInitGreetings(void* object, const void* fileData);
void textureInitCricleAdditiveC00(void* object, const void* fileData);
void textureInitEnviromentC00(void* object, const void* fileData);
void textureInitEnviromentC01(void* object, const void* fileData);
void textureInitEnviromentC02(void* object, const void* fileData);
void textureInitEnviromentC03(void* object, const void* fileData);
void textureInitMechObjectAN00(void* object, const void* fileData);
void textureInitMechObjectBG00(void* object, const void* fileData);
void textureInitMechObjectBN00(void* object, const void* fileData);
void textureInitMechObjectCG00(void* object, const void* fileData);
void textureInitMechObjectCN00(void* object, const void* fileData);
void textureInitOverlay(void* object, const void* fileData);
void textureInitRingAdditiveC00(void* object, const void* fileData);
void textureInitTunneltileC00(void* object, const void* fileData);
void textureInitTunneltileN00(void* object, const void* fileData);
void textureInitTunneltileS00(void* object, const void* fileData);

// Delete the one or three texture names of a resource object.
void textureDestroy1(void* object);
void textureDestroy3(void* object);
// Copy the one (4 bytes) or three (12 bytes) names into an instance's slot.
void textureLink1(const void* object, void* slot);
void textureLink3(const void* object, void* slot);
