/*
 * Builds camera projection matrices. cameraProjectionMatrix fits the film aperture to the viewport
 * aspect as filmFit selects, then turns focal length and film offset into scale and offset. A
 * negative filmFit selects the orthographic body; otherwise it uses the perspective one.
 * perspectiveMatrix and orthographicMatrix expose the same two bodies.
 */
#include <vrex/CameraProjection.h>

namespace {

// File-local bodies, so that cameraProjectionMatrix can inline them.

Matrix4 perspective(const Vec2& scale, const Vec2& offset, float nearClip, float farClip) {
  // With near 1 and far 3, c is -0.5, m[10] is -2 and m[14] is -3, so z = -1 maps to -1 once
  // divided by w = -z.
  const float c = 1 / (nearClip - farClip);
  Matrix4 m{};
  m.m[0] = scale.x;
  m.m[5] = scale.y;
  m.m[8] = offset.x;
  m.m[9] = offset.y;
  m.m[10] = (nearClip + farClip) * c;
  m.m[11] = -1;
  m.m[14] = nearClip * (2 * farClip) * c;
  m.m[15] = 0;
  return m;
}

Matrix4 orthographic(const Vec2& scale, const Vec2& offset, float nearClip, float farClip) {
  // With near 1 and far 3, m[10] is -1 and m[14] is -2, so z = -1 maps to -1.
  const float c = 1 / (nearClip - farClip);
  Matrix4 m{};
  m.m[0] = scale.x;
  m.m[5] = scale.y;
  m.m[10] = 2 * c;
  m.m[12] = offset.x;
  m.m[13] = offset.y;
  m.m[14] = (farClip + nearClip) * c;
  m.m[15] = 1;
  return m;
}

}  // namespace

Matrix4 cameraProjectionMatrix(const CameraProjection& camera, float aspect) {
  // Squaring drops the sign, which selects the projection below, so only the magnitude selects the
  // fit: below 2 fill, below 5 width, below 10 height, else overscan.
  const float fit = camera.filmFit * camera.filmFit;
  float width = camera.horizontalAperture;
  float height = camera.verticalAperture;
  // Exactly one of width and height is fitted to the viewport.
  if (fit < 2) {
    // Fill: the fitted window lies inside the film.
    if (width < height * aspect)
      height = width / aspect;
    else
      width = height * aspect;
  } else if (fit < 5) {
    height = width / aspect;
  } else if (fit < 10) {
    width = height * aspect;
  } else {
    // Overscan: the fitted window contains the film.
    if (width <= height * aspect)
      width = height * aspect;
    else
      height = width / aspect;
  }
  const float doubleFocal = 2 * camera.focalLength;
  const Vec2 scale{doubleFocal / width, doubleFocal / height};
  const Vec2 offset{2 * camera.horizontalOffset / width, 2 * camera.verticalOffset / height};
  if (camera.filmFit < 0) return orthographic(scale, offset, camera.nearClip, camera.farClip);
  return perspective(scale, offset, camera.nearClip, camera.farClip);
}


Matrix4 perspectiveMatrix(const Vec2& scale, const Vec2& offset, float nearClip, float farClip) {
  return perspective(scale, offset, nearClip, farClip);
}

Matrix4 orthographicMatrix(const Vec2& scale, const Vec2& offset, float nearClip, float farClip) {
  return orthographic(scale, offset, nearClip, farClip);
}
