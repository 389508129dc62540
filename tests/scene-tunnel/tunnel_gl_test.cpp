// The tunnel under real GL (written next).
#include <gtest/gtest.h>
