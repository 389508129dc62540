// Camera projection: turns a film-camera description into an OpenGL
// projection matrix for a viewport aspect ratio (width / height).
//
// Pure functions, callable from any thread; nothing fails. Coincident clip
// planes or a zero aperture give infinite or NaN elements.
#pragma once

#include <vrex/VectorMath.h>

// The payload of a Camera attribute: eight floats in this order.
struct CameraProjection {
  // Fit mode, compared through its square: below 2 fill, below 5 horizontal,
  // below 10 vertical, else overscan. Negative selects the orthographic
  // projection, zero or positive the perspective one.
  float filmFit;
  float focalLength;         // same unit as the apertures
  float horizontalAperture;  // film width
  float verticalAperture;    // film height
  float horizontalOffset;
  float verticalOffset;
  float nearClip;
  float farClip;
};

static_assert(sizeof(CameraProjection) == 32, "CameraProjection is 8 floats");

// The projection of the camera for a viewport of the given aspect ratio.
Matrix4 cameraProjectionMatrix(const CameraProjection& camera, float aspect);
// Maps eye-space depth -nearClip to -1 and -farClip to +1.
Matrix4 perspectiveMatrix(const Vec2& scale, const Vec2& offset, float nearClip, float farClip);
Matrix4 orthographicMatrix(const Vec2& scale, const Vec2& offset, float nearClip, float farClip);
