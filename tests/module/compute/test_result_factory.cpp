// The plane's result factory.
#include <gtest/gtest.h>

#include <memory>

#include "NUVISiSectionResultFactory.h"
#include "NUVVisProperties.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

struct Made {
  NUVISpecObject_var feature;
  NUVISiSectionResult_var result;
};

// Asks the plane itself for the factory interface and makes a result under it. The name passed in
// is a marker: the first test checks that the feature does not carry it. Null modes ask for the
// default ones.
Made Create(World& w, NUVISiSectionPlane* plane, const int* modes) {
  NUVISiSectionResultFactory_var factory(plane);
  EXPECT_TRUE(factory);
  Made m;
  m.feature = factory->CreateSectionResult("Ignored", NUVBaseUnknown_var(plane), modes);
  m.result = NUVISiSectionResult_var(m.feature.get());
  return m;
}

TEST(ResultFactory, ModesFatherNameAndWindowSize) {
  struct Case {
    const char* settings;
    int width, height;
  };
  // Width and height are judged separately, so 640 is taken while the 0 beside it falls back to
  // 200.
  const Case cases[] = {
      {"", 200, 200},
      {"WindowWidth = 640\nWindowHeight = 0\n", 640, 200},  // 0 keeps the start-up height
      {"WindowWidth = 321\nWindowHeight = 123\n", 321, 123},
      {"WindowWidth = -640\nWindowHeight = -1\n", 200, 200},  // no window is that size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(c.settings);
    World w;
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 10, 10, 1);
    const int modes[3] = {4, 5, 6};
    // Only the case with empty settings passes modes, since its first character is the terminating
    // zero. The other cases pass null and must get 1, 0, 0.
    Made m = Create(w, plane, c.settings[0] ? nullptr : modes);
    ASSERT_TRUE(m.result);
    EXPECT_TRUE(NUVIsSameObject(m.result->GetFather().get(), plane.get()));
    EXPECT_NE(m.feature->GetName(), "Ignored");
    std::unique_ptr<int[]> got(m.result->GetResultModes());
    if (c.settings[0]) {
      EXPECT_EQ(got[0], 1);
      EXPECT_EQ(got[1], 0);
      EXPECT_EQ(got[2], 0);
    } else {
      EXPECT_EQ(got[0], 4);
      EXPECT_EQ(got[1], 5);
      EXPECT_EQ(got[2], 6);
    }
    NUVRawCollint size, position;
    m.result->GetViewerPosition(size, position);
    ASSERT_EQ(size.Size(), 2);
    // This collection counts from 1, unlike the modes array above.
    EXPECT_EQ(size[1], c.width);
    EXPECT_EQ(size[2], c.height);
    // The plane's link is the build step's to write.
    EXPECT_FALSE(plane->GetSectionResult());
  }
  UseSettings("");
}

TEST(ResultFactory, DefaultColourFromTheSettings) {
  struct Case {
    const char* settings;
    int r, g, b;
  };
  // A component above 255 is cut to 255 and the others are kept. A list with only two components
  // is dropped as a whole, so the default 255, 255, 0 comes back and not a mix.
  const Case cases[] = {{"", 255, 255, 0},
                        {"PlaneDefaultsColor = [0, 128, 255]\n", 0, 128, 255},
                        {"PlaneDefaultsColor = [300, 1, 2]\n", 255, 1, 2},
                        {"PlaneDefaultsColor = [1, 2]\n", 255, 255, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(c.settings);
    World w;
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 10, 10, 1);
    Made m = Create(w, plane, nullptr);
    ASSERT_TRUE(m.result);
    NUVIVisProperties_var props(m.feature.get());
    ASSERT_TRUE(props) << "results answer the visual-properties interface";
    NUVVisPropertiesValues values;
    props->GetPropertiesAtt(values, NUVPropertyColor, 1);
    // No expected component is -1, so an output that GetColor or GetOpacity left unwritten can't
    // pass by chance.
    int r = -1, g = -1, b = -1, opacity = -1;
    ASSERT_EQ(values.GetColor(r, g, b), S_OK);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    props->GetPropertiesAtt(values, NUVPropertyOpacity, 1);
    ASSERT_EQ(values.GetOpacity(opacity), S_OK);
    EXPECT_EQ(opacity, 0);
  }
  // Later tests in this program read the same settings, so the empty ones are put back.
  UseSettings("");
}

}  // namespace
