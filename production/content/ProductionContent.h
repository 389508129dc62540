// The production's content tables: `productionContent` with its 17 texture
// resources and the scene classes, and every class's attribute and
// resource-reference tables. Table offsets come from the instance-data heads
// of content/SceneCommon.h; the table builders below are templates over the
// head so that a mirror of a 4-byte-pointer build can be checked against the
// content format's figures.
//
// Constant data for the whole run; the engine reads it on the GL thread.
#pragma once

#include "content/SceneCommon.h"

#include <vrex/Content.h>

#include <array>
#include <cstddef>

extern const ContentDesc productionContent;

#define VREX_CAMERA_OFFSET(Head, field) \
    int(offsetof(Head, camera) + offsetof(CameraBlock, field))

// The twelve attribute rows, in name order; only "time" differs by class.
template <class Head>
constexpr std::array<AttributeDesc, 12> attributeTable() {
    return {{
        {"cameraShape1.farClipPlane", ValueType::Float, VREX_CAMERA_OFFSET(Head, farClipPlane), 0},
        {"cameraShape1.focalLength", ValueType::Float, VREX_CAMERA_OFFSET(Head, focalLength), 0},
        {"cameraShape1.horizontalFilmAperture", ValueType::Float,
         VREX_CAMERA_OFFSET(Head, horizontalFilmAperture), 0},
        {"cameraShape1.horizontalFilmOffset", ValueType::Float,
         VREX_CAMERA_OFFSET(Head, horizontalFilmOffset), 0},
        {"cameraShape1.nearClipPlane", ValueType::Float, VREX_CAMERA_OFFSET(Head, nearClipPlane),
         0},
        {"cameraShape1.parentMatrix[0]", ValueType::Matrix,
         VREX_CAMERA_OFFSET(Head, parentMatrix), 0},
        {"cameraShape1.projection", ValueType::Camera, VREX_CAMERA_OFFSET(Head, projection), 0},
        {"cameraShape1.verticalFilmAperture", ValueType::Float,
         VREX_CAMERA_OFFSET(Head, verticalFilmAperture), 0},
        {"cameraShape1.verticalFilmOffset", ValueType::Float,
         VREX_CAMERA_OFFSET(Head, verticalFilmOffset), 0},
        {"cameraShape1.visibility", ValueType::Bool, VREX_CAMERA_OFFSET(Head, visibility), 0},
        {"cameraShape1.worldMatrix[0]", ValueType::Matrix, VREX_CAMERA_OFFSET(Head, worldMatrix),
         0},
        {"time", ValueType::Float, int(offsetof(Head, time)), 0},
    }};
}

// Instance-data offset of texture slot k.
template <class Head>
constexpr int slotOffset(int k) {
    return int(offsetof(Head, textureSlots)) + 4 * k;
}

// Resource-reference rows {resource index, type, slot offset} in link order.
template <class Head>
constexpr std::array<ResourceRef, 14> mechaResourceRefTable() {
    constexpr int T = ValueType::Texture2D;
    return {{
        {7, T, slotOffset<Head>(5)},   {4, T, slotOffset<Head>(8)},  {11, T, slotOffset<Head>(1)},
        {4, T, slotOffset<Head>(2)},   {10, T, slotOffset<Head>(3)}, {5, T, slotOffset<Head>(6)},
        {13, T, slotOffset<Head>(7)},  {3, T, slotOffset<Head>(9)},  {2, T, slotOffset<Head>(4)},
        {4, T, slotOffset<Head>(0)},   {9, T, slotOffset<Head>(11)}, {5, T, slotOffset<Head>(10)},
        {8, T, slotOffset<Head>(12)},  {8, T, slotOffset<Head>(13)},
    }};
}

template <class Head>
constexpr std::array<ResourceRef, 4> overlayResourceRefTable() {
    constexpr int T = ValueType::Texture2D;
    return {{
        {12, ValueType::array(3, ValueType::Texture2D), slotOffset<Head>(0)},
        {13, T, slotOffset<Head>(5)},
        {13, T, slotOffset<Head>(4)},
        {0, T, slotOffset<Head>(3)},
    }};
}

template <class Head>
constexpr std::array<ResourceRef, 3> roadResourceRefTable() {
    constexpr int T = ValueType::Texture2D;
    return {{{5, T, slotOffset<Head>(0)}, {2, T, slotOffset<Head>(2)}, {1, T, slotOffset<Head>(1)}}};
}

template <class Head>
constexpr std::array<ResourceRef, 7> tunnelResourceRefTable() {
    constexpr int T = ValueType::Texture2D;
    return {{
        {15, T, slotOffset<Head>(1)},
        {14, T, slotOffset<Head>(0)},
        {16, T, slotOffset<Head>(2)},
        {6, T, slotOffset<Head>(3)},
        {5, T, int(offsetof(Head, lastTextureSlot))},
        {7, T, slotOffset<Head>(5)},
        {4, T, slotOffset<Head>(4)},
    }};
}

extern const std::array<AttributeDesc, 12> mechaAttributes;
extern const std::array<AttributeDesc, 12> overlayAttributes;
extern const std::array<AttributeDesc, 12> roadAttributes;
extern const std::array<AttributeDesc, 12> tunnelAttributes;

extern const std::array<ResourceRef, 14> mechaResourceRefs;
extern const std::array<ResourceRef, 4> overlayResourceRefs;
extern const std::array<ResourceRef, 3> roadResourceRefs;
extern const std::array<ResourceRef, 7> tunnelResourceRefs;
