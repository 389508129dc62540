// GLM as the independent reference for the math tests: conversions and a
// tolerance check that names the failing case.
#pragma once

#include <vrex/VectorMath.h>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

// Both sides store 16 floats column by column, so the array passes through unchanged.
inline glm::mat4 toGlm(const Matrix4& m) { return glm::make_mat4(m.m); }
inline glm::vec4 toGlm(const Vec4& v) { return glm::vec4(v.x, v.y, v.z, v.w); }
inline glm::vec3 toGlm(const Vec3& v) { return glm::vec3(v.x, v.y, v.z); }
// glm::quat's constructor takes w first, while Quaternion stores x, y, z, w.
inline glm::quat toGlm(const Quaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

inline Matrix4 fromGlm(const glm::mat4& g) {
  Matrix4 m;
  // A straight copy of GLM's 16 column-major floats into m.
  std::memcpy(m.m, glm::value_ptr(g), sizeof m.m);
  return m;
}

// Every element within tolerance * (1 + |expected|).
inline ::testing::AssertionResult matrixNear(const Matrix4& actual, const glm::mat4& expected, float tolerance) {
  const float* e = glm::value_ptr(expected);
  for (int i = 0; i < 16; ++i) {
    // The test is written as !(difference <= bound) so that a NaN in either value fails. The bound
    // is absolute near zero and relative for large values: tolerance 1e-5 at expected 100 allows
    // 1.01e-3.
    if (!(std::fabs(actual.m[i] - e[i]) <= tolerance * (1 + std::fabs(e[i]))))
      return ::testing::AssertionFailure() << "element " << i << ": " << actual.m[i] << " vs " << e[i];
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vecNear(const float* actual, const float* expected, int n, float tolerance) {
  for (int i = 0; i < n; ++i) {
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance * (1 + std::fabs(expected[i]))))
      return ::testing::AssertionFailure() << "component " << i << ": " << actual[i] << " vs " << expected[i];
  }
  return ::testing::AssertionSuccess();
}

// Deterministic random inputs.
struct RandomInputs {
  // With a fixed seed, every test that makes its own RandomInputs sees the same sequence, so the
  // case number in a failure message reproduces.
  std::mt19937 engine{20261215};
  // Builds a fresh distribution on each call; only the engine carries state between calls.
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
  Vec3 vec3(float range) { return Vec3{uniform(-range, range), uniform(-range, range), uniform(-range, range)}; }
  Vec4 vec4(float range) {
    return Vec4{uniform(-range, range), uniform(-range, range), uniform(-range, range), uniform(-range, range)};
  }
  Matrix4 matrix(float range) {
    Matrix4 m;
    for (float& e : m.m) e = uniform(-range, range);
    return m;
  }
  // A unit quaternion, uniform over rotations.
  Quaternion unitQuaternion() {
    std::normal_distribution<float> normal;
    float x = normal(engine), y = normal(engine), z = normal(engine), w = normal(engine);
    // Four independent normals give a direction uniform on the 3-sphere, and dividing by the
    // length makes it a unit quaternion. Uniform on that sphere means uniform over rotations.
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion{x / length, y / length, z / length, w / length};
  }
};
