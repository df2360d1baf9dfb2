// A section plane moved off its default place on a real part, by the compass and by the editor's
// drag: the snapshot's 3D picture shows the plane and the capped cut where the section job's own
// picture of the same plane shows them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

#include "journal_snapshot.h"

namespace fs = std::filesystem;

namespace {

const std::string kScrew = "/usr/share/opencascade/data/step/screw.step";

using nuv_test::Slurp;

fs::path Scratch() {
  const fs::path dir = fs::path(testing::TempDir()) /
                       (std::string("nuv_moved_plane_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  return dir;
}

// Runs the runtime with args; the exit code, stderr in why.
int Run(const fs::path& scratch, const std::string& args, std::string& why) {
  const fs::path err = scratch / "stderr";
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " +
                          NUV_RUNTIME + " " + args + " >/dev/null 2>" + err.string();
  const int status = std::system(cmd.c_str());
  why = Slurp(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Field(const std::string& json, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + key + "\": \"([^\"]*)\""))) return "";
  return m[1];
}

// What a pixel of the pictures shows: the translucent plane over the background, the plane over
// the product, the product's own colour where nothing lies in front (the cap), or else.
enum class Look { kOther, kPlane, kPlaneOverProduct, kProduct };
Look LookOf(const nuv::raster::Rgba& p) {
  const int r = p.r, g = p.g, b = p.b;
  if (r > 200 && g > 200 && b < 170) return Look::kPlane;
  if (b > r + 40 && b > g + 20) return Look::kProduct;
  if (g > b + 20 && r > b && r < 200) return Look::kPlaneOverProduct;
  return Look::kOther;
}

nuv::raster::Image Read(const fs::path& file) {
  nuv::raster::Image image;
  EXPECT_TRUE(nuv::raster::ReadPNG(file.string(), &image).ok()) << file;
  return image;
}

// The journal's picture against the section job's for the plane the journal left: where the job
// shows the cap and the product behind the plane, the journal's picture shows them too, and its
// plane covers a good part of the picture.
void ExpectLikeTheSectionJob(const fs::path& scratch, const std::string& moves) {
  const fs::path journal = scratch / "moved.journal";
  std::ofstream(journal) << "setting SectioningRepository PlaneNormale 3\n"
                         << "open " << kScrew << "\n"
                         << "command NUVSiLaSectionCommand\n"
                         << moves << "snapshot moved\n";
  std::string why;
  ASSERT_EQ(Run(scratch,
                "run '" + journal.string() + "' --out '" + (scratch / "out").string() + "'", why),
            0)
      << why;
  const std::string state = Slurp(scratch / "out" / "moved.json");
  const std::string origin = Field(state, "origin"), normal = Field(state, "normal");
  ASSERT_EQ(normal, "0,0,1");
  ASSERT_EQ(Run(scratch,
                "section " + kScrew + " --plane " + origin + "," + normal + " --quiet --out '" +
                    (scratch / "job").string() + "'",
                why),
            0)
      << why;

  const nuv::raster::Image job = Read(scratch / "job" / "section_3d.png");
  const nuv::raster::Image seen = Read(scratch / "out" / "moved_3d.png");
  ASSERT_EQ(seen.width, job.width);
  ASSERT_EQ(seen.height, job.height);
  int cap = 0, capSeen = 0, behind = 0, behindSeen = 0, plane = 0;
  for (int y = 0; y < job.height; ++y)
    for (int x = 0; x < job.width; ++x) {
      const Look want = LookOf(job.At(x, y)), got = LookOf(seen.At(x, y));
      if (want == Look::kProduct) ++cap, capSeen += got == Look::kProduct;
      if (want == Look::kPlaneOverProduct) ++behind, behindSeen += got == Look::kPlaneOverProduct;
      plane += got == Look::kPlane;
    }
  const int area = job.width * job.height;
  // The job's own picture shows a cap and the product behind its plane.
  ASSERT_GT(cap, area / 200);
  ASSERT_GT(behind, area / 50);
  EXPECT_GT(capSeen, cap * 9 / 10) << "the cap is not where the plane cuts";
  EXPECT_GT(behindSeen, behind * 9 / 10) << "the product is not seen through the plane";
  EXPECT_GT(plane, area / 10) << "the plane is not drawn";
}

TEST(JournalMovedPlane, CompassMoveUpShowsThePlaneAndTheCut) {
  const fs::path scratch = Scratch();
  ExpectLikeTheSectionJob(scratch, "press OK\nmove Section 0,0,2 5\n");
}

TEST(JournalMovedPlane, EditorDragUpShowsThePlaneAndTheCut) {
  const fs::path scratch = Scratch();
  ExpectLikeTheSectionJob(scratch, "drag ManTrans 0,0,2 5\n");
}

}  // namespace
