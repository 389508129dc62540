#include <vrex/Curve.h>

#include <limits>

namespace {

// The library is built position-independent: the public functions call
// these file-local copies so that the compiler can inline them.

int segmentOf(int segmentCount, const float* keyTimes, float t) {
  int lo = 0;
  int hi = segmentCount;
  int mid = segmentCount / 2;
  while (lo < hi - 1) {
    if (keyTimes[mid] > t)
      hi = mid;
    else
      lo = mid;
    mid = (lo + hi) / 2;
  }
  return mid;
}

Vec4 rowTimes(const Vec4& v, const Matrix4& m) {
  float r[4];
  for (int c = 0; c < 4; ++c) {
    const float* col = m.m + 4 * c;
    r[c] = v.y * col[1] + v.x * col[0] + v.z * col[2] + v.w * col[3];
  }
  return Vec4{r[0], r[1], r[2], r[3]};
}

// Hermite basis as columns: rowTransformVec4((u^3, u^2, u, 1), hermite) gives
// (h00, h10, h11, h01).
const Matrix4 hermite{{2, -3, 0, 1, 1, -2, 1, 0, 1, -1, 0, 0, -2, 3, 0, 0}};

}  // namespace

float evaluateCurve(const float* keyTimes, const float* keys, int keyCount, float t) {
  // Not reached by generated content, which always has two keys or more;
  // handled so that a short curve never reads past its arrays.
  if (keyCount < 2) return keyCount == 1 ? keys[1] : std::numeric_limits<float>::quiet_NaN();
  const int i = segmentOf(keyCount - 1, keyTimes, t);
  const float u = (t - keyTimes[i]) / (keyTimes[i + 1] - keyTimes[i]);
  const float u2 = u * u;
  const float u3 = u2 * u;
  const Vec4 h = rowTimes(Vec4{u3, u2, u, 1}, hermite);
  const float start = keys[3 * i + 1];
  const float startTangent = keys[3 * i + 2];
  const float endTangent = keys[3 * (i + 1)];
  const float end = keys[3 * (i + 1) + 1];
  return h.y * startTangent + start * h.x + h.z * endTangent + h.w * end;
}

int findKeySegment(int segmentCount, const float* keyTimes, float t) { return segmentOf(segmentCount, keyTimes, t); }

Vec4 rowTransformVec4(const Vec4& v, const Matrix4& m) { return rowTimes(v, m); }
