// `nuvreview section … --export FILE` on a real file: every type written, STEP and IGES read back
// by Open CASCADE against the job's own report; refusals and failures leave no file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <IGESControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Vertex.hxx>
#include <VrmlData_Coordinate.hxx>
#include <VrmlData_Group.hxx>
#include <VrmlData_IndexedFaceSet.hxx>
#include <VrmlData_IndexedLineSet.hxx>
#include <VrmlData_Scene.hxx>
#include <VrmlData_ShapeNode.hxx>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sample part cut by the tests that do not name another file. The path goes into the shell
// commands without quotes, so it must hold no spaces or shell characters, and the tests need Open
// CASCADE's sample data installed at this place.
const std::string kScrew = "/usr/share/opencascade/data/step/screw.step";

// A file that cannot be opened gives an empty string, not an error, so a test that looks for text
// in a missing file fails at that check.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder is named after the running test, so this works only inside a test body, where
// current_test_info is not null. Call it once per test: a second call returns the same path with
// its content wiped. The settings subfolder exists on return, so a test can put a settings file
// there before it starts the runtime.
fs::path Folder() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->name());
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const fs::path dir = fs::path(testing::TempDir()) / ("nuv_export_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  return dir;
}

// Cuts kScrew and returns the job's exit code, or -1 when the shell did not end normally. Standard
// error is merged into out, so both the report and the error messages can be searched there. Only
// the target is quoted.
int RunExport(const fs::path& dir, const std::string& target, std::string& out) {
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + kScrew + " --quiet --export '" + target + "' >" +
                          (dir / "stdout").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  out = Slurp(dir / "stdout");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Closed loops and total length the job reports for the cut.
void Reported(const std::string& out, int& closed, double& length) {
  closed = 0, length = 0;
  // Group 1, the number of polylines, is matched but not used. The sums run over every matching
  // line: "polylines 2 closed 2 length 40.5 mm" and "polylines 1 closed 1 length 10 mm" give
  // closed 3 and length 50.5. Output without such a line leaves both at 0, which is why callers
  // assert closed > 0 before comparing.
  const std::regex line(R"(polylines (\d+)\s+closed (\d+)\s+length\s+([0-9.]+) mm)");
  for (std::sregex_iterator i(out.begin(), out.end(), line), e; i != e; ++i)
    closed += std::stoi((*i)[2]), length += std::stod((*i)[3]);
}

// Returns one length per connected wire. Edges are collected from the whole shape and joined again
// by end points that lie within 1e-6, not by shared vertices (the False argument), so the result
// does not depend on how a file format groups its edges. A shape without edges gives an empty
// vector.
std::vector<double> Wires(const TopoDS_Shape& shape) {
  Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape, wires;
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) edges->Append(e.Current());
  ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, 1e-6, Standard_False, wires);
  std::vector<double> out;
  // Open CASCADE sequences count from 1, and the handle stays null when there was nothing to
  // connect.
  for (int i = 1; !wires.IsNull() && i <= wires->Length(); ++i) {
    double l = 0;
    for (TopExp_Explorer e(wires->Value(i), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
      // Arc length along the curve, so straight segments and fitted splines are measured alike.
      l += GCPnts_AbscissaPoint::Length(c);
    }
    out.push_back(l);
  }
  return out;
}

TEST(SectionExportJob, StepAndIgesHoldTheReportedContours) {
  const fs::path dir = Folder();
  for (const char* ext : {"stp", "igs"}) {
    const std::string target = (dir / (std::string("cut.") + ext)).string();
    std::string out;
    ASSERT_EQ(RunExport(dir, target, out), 0) << out;
    // Open CASCADE's transfer statistics stay off the runtime's output.
    EXPECT_EQ(out.find("Statistics on Transfer"), std::string::npos) << out;
    EXPECT_EQ(out.find("****"), std::string::npos) << out;
    int closed = 0;
    double length = 0;
    Reported(out, closed, length);
    ASSERT_GT(closed, 0) << out;
    TopoDS_Shape shape;
    if (std::string(ext) == "stp") {
      STEPControl_Reader r;
      ASSERT_EQ(r.ReadFile(target.c_str()), IFSelect_RetDone);
      // OneShape returns only what TransferRoots has translated, so the transfer has to come
      // first.
      r.TransferRoots();
      shape = r.OneShape();
    } else {
      IGESControl_Reader r;
      ASSERT_EQ(r.ReadFile(target.c_str()), IFSelect_RetDone);
      r.TransferRoots();
      shape = r.OneShape();
    }
    const std::vector<double> wires = Wires(shape);
    // The counts agree only if each exported loop joins into one wire: a gap wider than the
    // joining tolerance would split a loop and raise the number of wires.
    EXPECT_EQ(int(wires.size()), closed) << ext;
    double total = 0;
    for (double l : wires) total += l;
    // The report rounds to 0.001 mm; the part drops points closer than 0.001 mm.
    EXPECT_NEAR(total, length, 0.01 + 1e-4 * length) << ext;
  }
}

// "SectionExportType" 0: the section's 3D representation, its wires on curves fitted through the
// contour points: one closed wire per reported loop, as long as the loop within the fit's
// departure from the chords.
TEST(SectionExportJob, RepresentationExportGivesFittedWires) {
  const fs::path dir = Folder();
  {
    // The inner block closes the stream, and so flushes the file, before the runtime is started
    // and can read it.
    std::ofstream settings(dir / "settings" / "SectioningRepository.toml");
    settings << "SectionExportType = 0\n";
  }
  const std::string target = (dir / "rep.stp").string();
  std::string out;
  ASSERT_EQ(RunExport(dir, target, out), 0) << out;
  int closed = 0;
  double length = 0;
  Reported(out, closed, length);
  ASSERT_GT(closed, 0) << out;
  STEPControl_Reader r;
  ASSERT_EQ(r.ReadFile(target.c_str()), IFSelect_RetDone);
  r.TransferRoots();
  const std::vector<double> wires = Wires(r.OneShape());
  EXPECT_EQ(int(wires.size()), closed);
  double total = 0;
  for (double l : wires) total += l;
  // Fitted curves bulge away from the chords that the report measures, so the allowance is half a
  // percent, 1 mm on 200 mm, where the polyline export gets 0.03 mm.
  EXPECT_NEAR(total, length, 0.005 * length);
  // Passes when the entity name is found: a file of straight segments alone could meet the length
  // check, but not this one.
  EXPECT_EQ(Slurp(target).find("B_SPLINE_CURVE") == std::string::npos, false);
}

// Direction along an edge away from one of its end vertices.
gp_Vec Away(const TopoDS_Edge& e, const TopoDS_Vertex& v) {
  BRepAdaptor_Curve c(e);
  gp_Pnt p;
  gp_Vec d;
  // The end is chosen by position, whichever vertex lies closer to v; on a tie the last one is
  // taken. D1 gives the tangent in the direction of growing parameter, so at the last end it is
  // negated. For a line from (0,0,0) to (10,0,0) the result is +X at the start and -X at the end.
  // The vector is not normalized.
  const bool first = BRep_Tool::Pnt(TopExp::FirstVertex(e)).Distance(BRep_Tool::Pnt(v)) <
                     BRep_Tool::Pnt(TopExp::LastVertex(e)).Distance(BRep_Tool::Pnt(v));
  c.D1(first ? c.FirstParameter() : c.LastParameter(), p, d);
  return first ? d : -d;
}

// A computation that fails returns a huge value, so every upper-bound check on it fails too
// instead of passing by accident.
double Distance(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  BRepExtrema_DistShapeShape d(a, b);
  return d.IsDone() ? d.Value() : 1e300;
}

// A machined part's cut, through the representation export: Open CASCADE's own section of the
// part gives the corners (vertices where the contour turns by more than 30 degrees). Each is a
// vertex of the exported wires within the mesh's tolerance, and the wires stay within that
// tolerance of the section between them: corners are not rounded.
TEST(SectionExportJob, RepresentationExportKeepsTheCornersOfARealCut) {
  const std::string file = "/usr/share/opencascade/data/occ/Pump_TopCover.brep";
  const fs::path dir = Folder();
  {
    std::ofstream settings(dir / "settings" / "SectioningRepository.toml");
    settings << "SectionExportType = 0\n";
  }
  const std::string target = (dir / "rep.stp").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + file + " --quiet --plane 81.3,496.7,0,0,0,1 --export '" +
                          target + "' >" + (dir / "stdout").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "stdout");
  STEPControl_Reader r;
  ASSERT_EQ(r.ReadFile(target.c_str()), IFSelect_RetDone);
  r.TransferRoots();
  const TopoDS_Shape exported = r.OneShape();

  TopoDS_Shape part;
  BRep_Builder builder;
  ASSERT_TRUE(BRepTools::Read(part, file.c_str(), builder));
  // SquareExtent is the squared diagonal, hence the root below: a diagonal of 300 mm gives a
  // tolerance of 0.3 mm.
  Bnd_Box box;
  BRepBndLib::Add(part, box);
  // The runtime meshes to a thousandth of the box's diagonal.
  const double tolerance = 1e-3 * std::sqrt(box.SquareExtent());
  // The job's plane goes through (81.3, 496.7, 0) and this one through the origin, but both have
  // the normal +Z, so they are the same plane z = 0 and the two cuts can be compared.
  BRepAlgoAPI_Section section(part, gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
  ASSERT_TRUE(section.IsDone());
  const TopoDS_Shape cut = section.Shape();
  TopTools_IndexedDataMapOfShapeListOfShape edgesOf;
  TopExp::MapShapesAndAncestors(cut, TopAbs_VERTEX, TopAbs_EDGE, edgesOf);
  // The exported vertices alone, without their edges. Distance to this compound tells a real wire
  // vertex at a corner from a curve that merely passes close by.
  TopoDS_Compound vertices;
  builder.MakeCompound(vertices);
  for (TopExp_Explorer x(exported, TopAbs_VERTEX); x.More(); x.Next())
    builder.Add(vertices, x.Current());
  int corners = 0;
  for (int i = 1; i <= edgesOf.Extent(); ++i) {
    const TopoDS_Vertex v = TopoDS::Vertex(edgesOf.FindKey(i));
    const TopTools_ListOfShape& edges = edgesOf.FindFromIndex(i);
    // The turn below is taken between the first and the last edge of the list, which describes the
    // corner only when exactly two edges meet there.
    ASSERT_EQ(edges.Extent(), 2) << "the section's contours are closed";
    const gp_Vec a = Away(TopoDS::Edge(edges.First()), v), b = Away(TopoDS::Edge(edges.Last()), v);
    // gp_Vec::Angle throws on a null vector, so a vertex with no usable tangent is left out.
    if (a.Magnitude() < 1e-12 || b.Magnitude() < 1e-12) continue;
    // Both directions point away from the vertex, so a smooth passage has them opposed: 180
    // degrees between them is a turn of 0. A square corner has 90 between them and turns by 90.
    // With 150 between them the turn is 30, which is not counted.
    const double turn = 180.0 - a.Angle(b) * 180.0 / M_PI;
    if (turn <= 30.0) continue;
    ++corners;
    const gp_Pnt p = BRep_Tool::Pnt(v);
    EXPECT_LT(Distance(v, exported), tolerance) << p.X() << " " << p.Y();
    EXPECT_LT(Distance(v, vertices), tolerance) << "no wire vertex at " << p.X() << " " << p.Y();
  }
  // Keeps the loop from passing without having checked anything, should the section yield few or
  // no corners.
  EXPECT_GE(corners, 8);
  // The check in the other direction: 17 points on each exported edge, both ends included, must
  // lie near the section. It catches a curve that hits the corners but strays between them.
  double worst = 0;
  for (TopExp_Explorer x(exported, TopAbs_EDGE); x.More(); x.Next()) {
    BRepAdaptor_Curve c(TopoDS::Edge(x.Current()));
    for (int k = 0; k <= 16; ++k) {
      const double u = c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 16;
      worst = std::max(worst, Distance(BRepBuilderAPI_MakeVertex(c.Value(u)).Vertex(), cut));
    }
  }
  EXPECT_LT(worst, tolerance);
}

// The shipped journal exports the kept result from its contextual menu, answering the file dialog
// as a user would: the STEP file holds the cut that a job with the journal's plane reports.
TEST(SectionExportJob, JournalExportFromTheResultMenuHoldsTheCut) {
  const fs::path dir = Folder();
  const std::string journal = std::string(NUV_SOURCE_DIR) + "/data/journals/export_section.journal";
  const std::string env = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " ";
  ASSERT_EQ(std::system((env + NUV_RUNTIME + " run '" + journal + "' --out '" +
                         (dir / "out").string() + "' >" + (dir / "stdout").string() + " 2>&1")
                            .c_str()),
            0)
      << Slurp(dir / "stdout");
  const std::string state = Slurp(dir / "out" / "exported.json");
  // The matches point into state, so that string has to outlive them. The patterns contain a
  // bracket followed by a quote, which would end a plain raw string; hence the x delimiter.
  std::smatch origin, normal, height, width;
  ASSERT_TRUE(std::regex_search(state, origin, std::regex(R"x("origin": "([^"]+)")x")));
  ASSERT_TRUE(std::regex_search(state, normal, std::regex(R"x("normal": "([^"]+)")x")));
  ASSERT_TRUE(std::regex_search(state, height, std::regex(R"x("height": "([^"]+)")x")));
  ASSERT_TRUE(std::regex_search(state, width, std::regex(R"x("width": "([^"]+)")x")));
  const std::string sample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
  // Origin and normal are joined into the six numbers of --plane, and --size takes the height
  // before the width. Cutting the sample again with these values gives a report to hold the
  // journal's file against.
  const std::string job = env + NUV_RUNTIME + " section " + sample + " --quiet --plane " +
                          origin[1].str() + "," + normal[1].str() + " --size " + height[1].str() +
                          "," + width[1].str() + " >" + (dir / "report").string() + " 2>&1";
  ASSERT_EQ(std::system(job.c_str()), 0) << Slurp(dir / "report");
  int closed = 0;
  double length = 0;
  Reported(Slurp(dir / "report"), closed, length);
  ASSERT_GT(closed, 0);
  STEPControl_Reader r;
  ASSERT_EQ(r.ReadFile((dir / "out" / "section_part.stp").c_str()), IFSelect_RetDone);
  r.TransferRoots();
  const std::vector<double> wires = Wires(r.OneShape());
  EXPECT_EQ(int(wires.size()), closed);
  double total = 0;
  for (double l : wires) total += l;
  EXPECT_NEAR(total, length, 0.01 + 1e-4 * length);
}

TEST(SectionExportJob, OwnFormatsAndVrml) {
  const fs::path dir = Folder();
  const std::vector<std::pair<std::string, std::string>> cases{
      {"cut.NUVPart", "<NUVPart version=\"1\">"},
      {"cut.NUVDrawing", "<NUVDrawing version=\"1\">"},
      {"cut.wrl", "#VRML V2.0"}};
  for (const auto& [name, head] : cases) {
    std::string out;
    ASSERT_EQ(RunExport(dir, (dir / name).string(), out), 0) << out;
    EXPECT_NE(Slurp(dir / name).find(head), std::string::npos) << name;
    // Only the two XML formats start with '<'; the VRML header starts with '#' and has no polyline
    // element to look for.
    if (head[0] == '<') {
      EXPECT_NE(Slurp(dir / name).find("<polyline closed=\"1\""), std::string::npos) << name;
    }
  }
}

// The VRML file read back by Open CASCADE's VRML 2.0 parser (not the writer's code): its line
// sets join into the reported loops, as long, in the box of the reported points, and no faces.
TEST(SectionExportJob, VrmlHoldsTheReportedContours) {
  const fs::path dir = Folder();
  const fs::path target = dir / "cut.wrl", summary = dir / "cut.json";
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + kScrew + " --quiet --summary '" + summary.string() +
                          "' --export '" + target.string() + "' >" + (dir / "stdout").string() +
                          " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "stdout");
  int closed = 0;
  double length = 0;
  Reported(Slurp(dir / "stdout"), closed, length);
  ASSERT_GT(closed, 0);

  // The box of every contour point the job reports.
  Bnd_Box reported;
  const std::string json = Slurp(summary);
  const std::regex triple(R"(\[(-?[0-9.eE+-]+), (-?[0-9.eE+-]+), (-?[0-9.eE+-]+)\])");
  for (std::size_t at = json.find("\"polyline_points\""); at != std::string::npos;
       at = json.find("\"polyline_points\"", at + 1)) {
    // The block ends at the next "points" key after the list closes, so triples stored under that
    // key stay out of the box. The opening quote in the pattern keeps it from matching
    // "polyline_points". If no such key follows, end is npos and substr runs to the end of the
    // text.
    const std::size_t end = json.find("\"points\": [", json.find("]}]", at));
    const std::string block = json.substr(at, end - at);
    for (std::sregex_iterator i(block.begin(), block.end(), triple), e; i != e; ++i)
      reported.Add(gp_Pnt(std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3])));
  }
  // An empty box would make Bnd_Box::Get throw further down.
  ASSERT_FALSE(reported.IsVoid()) << json.substr(0, 400);

  std::ifstream in(target);
  VrmlData_Scene scene;
  scene << in;
  ASSERT_EQ(scene.Status(), VrmlData_StatusOK);
  BRep_Builder builder;
  TopoDS_Compound edges;
  builder.MakeCompound(edges);
  Bnd_Box read;
  int faceSets = 0, pieces = 0;
  // A work list instead of recursion: groups are replaced by their children until only shapes and
  // other nodes are left. The order of visits does not matter, since the edges are joined by
  // position later.
  std::vector<Handle(VrmlData_Node)> todo;
  for (VrmlData_Scene::Iterator it = scene.GetIterator(); it.More(); it.Next())
    todo.push_back(it.Value());
  while (!todo.empty()) {
    Handle(VrmlData_Node) node = todo.back();
    todo.pop_back();
    if (Handle(VrmlData_Group) group = Handle(VrmlData_Group)::DownCast(node); !group.IsNull()) {
      for (VrmlData_Group::Iterator it = group->NodeIterator(); it.More(); it.Next())
        todo.push_back(it.Value());
      continue;
    }
    Handle(VrmlData_ShapeNode) shape = Handle(VrmlData_ShapeNode)::DownCast(node);
    if (shape.IsNull()) continue;
    faceSets += Handle(VrmlData_IndexedFaceSet)::DownCast(shape->Geometry()).IsNull() ? 0 : 1;
    Handle(VrmlData_IndexedLineSet) lines =
        Handle(VrmlData_IndexedLineSet)::DownCast(shape->Geometry());
    // Ends the test at any shape whose geometry is not a line set with coordinates, before the
    // pointers are used.
    ASSERT_FALSE(lines.IsNull() || lines->Coordinates().IsNull());
    // Polygons is called for its count; the index arrays belong to the scene and must not be freed
    // here.
    const Standard_Integer** all = nullptr;
    const std::size_t count = lines->Polygons(all);
    const Handle(VrmlData_Coordinate)& coords = lines->Coordinates();
    for (std::size_t i = 0; i < count; ++i) {
      const Standard_Integer* index = nullptr;
      const int n = lines->Polygon(Standard_Integer(i), index);
      for (int k = 0; k < n; ++k) {
        // The indices come from the file, so they are checked before they address the coordinate
        // array.
        ASSERT_TRUE(index[k] >= 0 && std::size_t(index[k]) < coords->Length());
        read.Add(gp_Pnt(coords->Values()[index[k]]));
        if (k == 0) continue;
        const gp_Pnt a(coords->Values()[index[k - 1]]), b(coords->Values()[index[k]]);
        // A line of n points gives n - 1 edges, less those between coinciding points, from which
        // no edge can be built.
        if (a.Distance(b) > 1e-9) builder.Add(edges, BRepBuilderAPI_MakeEdge(a, b).Edge());
      }
      ++pieces;
    }
  }
  EXPECT_EQ(faceSets, 0);
  // A loop may be written as several lines, so there can be more pieces than loops; Wires must
  // then join them to exactly the reported number.
  EXPECT_GE(pieces, closed);
  const std::vector<double> wires = Wires(edges);
  EXPECT_EQ(int(wires.size()), closed);
  double total = 0;
  for (double l : wires) total += l;
  EXPECT_NEAR(total, length, 0.01 + 1e-4 * length);
  // Get fills the three minima and then the three maxima. The allowance grows with the coordinate:
  // 0.001 at 0 and 0.051 at 50.
  double a[6], b[6];
  reported.Get(a[0], a[1], a[2], a[3], a[4], a[5]);
  read.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
  // Bnd_Box widens by its own gap; the file keeps six significant digits.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[k], b[k], 1e-3 * (1.0 + std::abs(a[k]))) << k;
}

TEST(SectionExportJob, RefusedTypesAndFailedSavesWriteNothing) {
  const fs::path dir = Folder();
  struct Case {
    std::string target;
    int code;
    const char* says;
  };
  // The first three targets lie in an existing folder, so only the extension can be the reason for
  // exit code 2. The last three have a type that can be written but a folder that does not exist,
  // which gives exit code 1.
  const std::vector<Case> cases{{(dir / "cut.dwg").string(), 2, "cannot be written"},
                                {(dir / "cut.model").string(), 2, "cannot be written"},
                                {(dir / "cut.txt").string(), 2, "extension must be"},
                                {(dir / "no/such/cut.stp").string(), 1, "could not be written"},
                                {(dir / "no/such/cut.dxf").string(), 1, "could not be written"},
                                {(dir / "no/such/cut.NUVPart").string(), 1, "no/such"}};
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunExport(dir, c.target, out), c.code) << c.target << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(c.target)) << c.target;
  }
  // Looks through the whole scratch folder, since an abandoned temporary file would not bear the
  // target's exact name and the check above would miss it.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
