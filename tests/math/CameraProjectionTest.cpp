/*
 * Checks cameraProjectionMatrix against a film-fit table, GLM's frustum and ortho builders, the
 * depth mapping and degenerate input. The helper builds a camera with focal length 0.5. Elements 0
 * and 5 of the column-major result then read back as the reciprocal of the fitted film width and
 * height. Elements 11 and 15 show whether the result is perspective or orthographic.
 */
#include <vrex/CameraProjection.h>

#include "GlmReference.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

// With focal length 0.5 the scale is (1 / W, 1 / H) of the fitted film.
CameraProjection camera(float filmFit, float width, float height) {
  // Arguments run filmFit, focal length, film width, film height, horizontal and vertical offset,
  // near, far, the same order the frustum test reads back through c.horizontalOffset.
  return CameraProjection{filmFit, 0.5f, width, height, 0, 0, 0.1f, 100};
}

float fittedWidth(const Matrix4& m) { return 1 / m[0]; }
float fittedHeight(const Matrix4& m) { return 1 / m[5]; }
// Column-major elements 11 and 15 are the bottom row's entries under z and w: 0 and 1 for
// orthographic, -1 and 0 for the perspective divide by -z.
bool isOrthographic(const Matrix4& m) { return m[11] == 0 && m[15] == 1; }
bool isPerspective(const Matrix4& m) { return m[11] == -1 && m[15] == 0; }

}  // namespace

// The cases show the mode chosen by the square of the fit against 2, 5 and 10. 1.41421 squared is
// just under 2 and stays fill, 1.41422 squared is just over and turns horizontal, 2.3 squared
// (5.29) is vertical and -7 squared (49) is overscan.
TEST(CameraProjection, FilmFitTable) {
  // 1.417 / 0.945 is about 1.4995, so aspect 1.5 is slightly wider than the film. Fill keeps the
  // width and trims the height to 1.417 / 1.5, while overscan keeps the height and widens to 0.945
  // x 1.5 = 1.4175.
  const float W = 1.417f, H = 0.945f;
  struct Case {
    float filmFit, aspect, width, height;
  } cases[] = {
      // fill: the fitted window lies inside the film
      {1, 1.5f, 1.417f, 1.417f / 1.5f},
      {1, 1, 0.945f, 0.945f},
      {0, 1.5f, 1.417f, 1.417f / 1.5f},
      {-1, 1, 0.945f, 0.945f},
      // horizontal
      {2, 1.5f, 1.417f, 1.417f / 1.5f},
      {2, 1, 1.417f, 1.417f},
      {-2, 1, 1.417f, 1.417f},
      {1.5f, 1, 1.417f, 1.417f},
      // vertical
      {3, 1.5f, 0.945f * 1.5f, 0.945f},
      {3, 1, 0.945f, 0.945f},
      {-3, 1.5f, 0.945f * 1.5f, 0.945f},
      {2.3f, 1.5f, 0.945f * 1.5f, 0.945f},
      // overscan: the fitted window contains the film
      {4, 1.5f, 1.4175f, 0.945f},
      {4, 1, 1.417f, 1.417f},
      {-4, 1, 1.417f, 1.417f},
      {3.2f, 1, 1.417f, 1.417f},
      {-7, 1.5f, 1.4175f, 0.945f},
      // thresholds on the square: 2, 5 and 10
      {1.41421f, 1, 0.945f, 0.945f},
      {1.41422f, 1, 1.417f, 1.417f},
      {-2.23606f, 1, 1.417f, 1.417f},
      {2.23607f, 1, 0.945f, 0.945f},
      {3.16227f, 1, 0.945f, 0.945f},
      {-3.16228f, 1, 1.417f, 1.417f},
  };
  for (const Case& c : cases) {
    const Matrix4 m = cameraProjectionMatrix(camera(c.filmFit, W, H), c.aspect);
    EXPECT_FLOAT_EQ(fittedWidth(m), c.width) << "fit " << c.filmFit << ", aspect " << c.aspect;
    EXPECT_FLOAT_EQ(fittedHeight(m), c.height) << "fit " << c.filmFit << ", aspect " << c.aspect;
    // Only the sign of the fit decides the projection type; its magnitude picks the fit mode.
    EXPECT_TRUE(c.filmFit < 0 ? isOrthographic(m) : isPerspective(m)) << "fit " << c.filmFit;
  }
}

// When the render aspect equals the film's 2:1, fill and overscan both return the film itself
// exactly: scales 1/2 and 1/1 with no rounding.
TEST(CameraProjection, EqualRatiosKeepTheFilm) {
  for (float fit : {1.0f, 4.0f}) {
    const Matrix4 m = cameraProjectionMatrix(camera(fit, 2, 1), 2);
    EXPECT_EQ(m[0], 0.5f) << fit;
    EXPECT_EQ(m[5], 1.0f) << fit;
  }
}

TEST(CameraProjection, PerspectiveMatchesGlmFrustum) {
  RandomInputs random;
  for (int i = 0; i < 2000; ++i) {
    const float width = random.uniform(0.5f, 2), focal = random.uniform(0.2f, 3), aspect = random.uniform(0.5f, 2.5f);
    const float near = random.uniform(0.01f, 1), far = near + random.uniform(1, 1000);
    // The random film height is passed in, but with fit 2 the expected frustum never uses it.
    const CameraProjection c{2, focal, width, random.uniform(0.5f, 2), random.uniform(-0.3f, 0.3f),
                             random.uniform(-0.3f, 0.3f), near, far};
    // Horizontal fit: the film height follows the width.
    const float height = width / aspect;
    const float k = near / focal;  // film units to the near plane
    const glm::mat4 expected = glm::frustum(k * (c.horizontalOffset - width / 2), k * (c.horizontalOffset + width / 2),
                                            k * (c.verticalOffset - height / 2), k * (c.verticalOffset + height / 2),
                                            near, far);
    ASSERT_TRUE(matrixNear(cameraProjectionMatrix(c, aspect), expected, 2e-5f)) << "case " << i;
  }
  const glm::mat4 expected = glm::perspective(0.8f, 1.6f, 0.5f, 50.0f);
  // For a vertical field of view of 0.8 radians, GLM's y scale is 1 / tan(0.4) and its x scale is
  // that over the aspect; zero offsets give a centred frustum.
  const float sy = 1 / std::tan(0.4f);
  EXPECT_TRUE(matrixNear(perspectiveMatrix(Vec2{sy / 1.6f, sy}, Vec2{0, 0}, 0.5f, 50), expected, 1e-6f));
}

TEST(CameraProjection, OrthographicMatchesGlmOrtho) {
  RandomInputs random;
  for (int i = 0; i < 2000; ++i) {
    const float l = random.uniform(-5, 0), r = l + random.uniform(0.5f, 5);
    const float b = random.uniform(-5, 0), t = b + random.uniform(0.5f, 5);
    // Near ranges over negative values too here, with far always at least 1 beyond it.
    const float near = random.uniform(-10, 10), far = near + random.uniform(1, 100);
    // Scale and offset map [l, r] and [b, t] onto [-1, 1]; for example l = -1, r = 3 gives scale
    // 0.5 and offset -(3 - 1) / 4 = -0.5.
    const Vec2 scale{2 / (r - l), 2 / (t - b)};
    const Vec2 offset{-(r + l) / (r - l), -(t + b) / (t - b)};
    ASSERT_TRUE(matrixNear(orthographicMatrix(scale, offset, near, far), glm::ortho(l, r, b, t, near, far), 1e-5f))
        << "case " << i;
  }
}

TEST(CameraProjection, DepthMapsNearAndFarToTheCube) {
  for (float fit : {1.0f, -1.0f}) {
    const CameraProjection c{fit, 1.3f, 1.4f, 1, 0.1f, -0.2f, 0.25f, 400};
    const Matrix4 m = cameraProjectionMatrix(c, 1.4f);
    // Points on the view axis at the near and far distances, projected and divided by w, must land
    // on -1 and +1 of the OpenGL depth range for both the perspective and orthographic fits.
    const Vec4 n = transformVec4(m, Vec4{0, 0, -0.25f, 1}), f = transformVec4(m, Vec4{0, 0, -400, 1});
    EXPECT_NEAR(n.z / n.w, -1, 1e-5) << fit;
    EXPECT_NEAR(f.z / f.w, 1, 1e-4) << fit;
  }
}

// Near equal to far makes the depth terms divide by zero, and a zero-width film divides both the x
// scale and the x offset term; the matrix is still returned, holding infinities or NaN.
TEST(CameraProjection, DegenerateInputGivesNonFiniteElements) {
  const Matrix4 flat = cameraProjectionMatrix(CameraProjection{1, 1, 1, 1, 0, 0, 5, 5}, 1);
  EXPECT_FALSE(std::isfinite(flat[10]));
  EXPECT_FALSE(std::isfinite(flat[14]));
  const Matrix4 ortho = cameraProjectionMatrix(CameraProjection{-1, 1, 1, 1, 0, 0, 5, 5}, 1);
  EXPECT_FALSE(std::isfinite(ortho[10]));
  const Matrix4 closed = cameraProjectionMatrix(CameraProjection{2, 1, 0, 1, 0.5f, 0, 1, 10}, 1);
  EXPECT_FALSE(std::isfinite(closed[0]));
  EXPECT_FALSE(std::isfinite(closed[8]));
}
