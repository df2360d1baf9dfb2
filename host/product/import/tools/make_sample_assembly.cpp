// Writes the sample assembly used by the demo and the tests: a base plate with through holes, a
// flanged bushing in its central bore, a pin in one corner hole and two pocketed blocks against
// its ends, all crossing the plane z = -2.5 (the middle of the assembly's box).
//
//   nuv_make_sample_assembly <output.step>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Interface_Static.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A failed boolean throws, and main turns the exception into exit code 1; parts are built before
// the writer runs, so no file comes from a broken shape.
TopoDS_Shape Cut(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  BRepAlgoAPI_Cut op(a, b);
  if (!op.IsDone()) throw std::runtime_error("boolean cut failed");
  return op.Shape();
}

TopoDS_Shape Fuse(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  BRepAlgoAPI_Fuse op(a, b);
  if (!op.IsDone()) throw std::runtime_error("boolean fuse failed");
  // Merges neighbouring faces and edges that lie on the same geometry, so seams left by the fuse
  // do not stay as extra faces.
  op.SimplifyResult();
  return op.Shape();
}

// Vertical cylinder of radius r at (x, y) from z0 to z1.
TopoDS_Shape Rod(double x, double y, double r, double z0, double z1) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0), gp::DZ()), r, z1 - z0).Shape();
}

TopoDS_Shape BasePlate() {
  TopoDS_Shape s = BRepPrimAPI_MakeBox(gp_Pnt(-100, -60, -10), gp_Pnt(100, 60, 10)).Shape();
  // The cutters run from z = -11 to 11 through a plate from -10 to 10: ending 1 past each side
  // avoids faces coincident with the plate's.
  for (double x : {-80.0, 80.0}) {
    for (double y : {-40.0, 40.0}) s = Cut(s, Rod(x, y, 6, -11, 11));
  }
  // Radius 16 leaves a gap of 1 around the bushing's tube of radius 15.
  return Cut(s, Rod(0, 0, 16, -11, 11));
}

// Local frame: flange bottom at z = 0, tube hanging below.
TopoDS_Shape FlangedBushing() {
  TopoDS_Shape s = Fuse(Rod(0, 0, 30, 0, 8), Rod(0, 0, 15, -40, 0));
  // main finds the bore's face by this radius of 9, so change both together; no other cylinder of
  // the bushing (3, 15, 30) may share it.
  s = Cut(s, Rod(0, 0, 9, -41, 9));
  for (int i = 0; i < 4; ++i) {
    // Holes at 45, 135, 225 and 315 degrees. With centres at 23 and radius 3 they span 20 to 26
    // from the axis, between the tube (15) and the flange's rim (30).
    const double a = M_PI / 4 + i * M_PI / 2;
    s = Cut(s, Rod(23 * std::cos(a), 23 * std::sin(a), 3, -1, 9));
  }
  return s;
}

TopoDS_Shape PocketBlock() {
  TopoDS_Shape s = BRepPrimAPI_MakeBox(gp_Pnt(-20, -30, -25), gp_Pnt(20, 30, 25)).Shape();
  // The pocket is open at the top (26 is past the block's 25) and leaves a floor 15 thick.
  s = Cut(s, BRepPrimAPI_MakeBox(gp_Pnt(-10, -15, -10), gp_Pnt(10, 15, 26)).Shape());
  // The hole spans y = 17 to 27, clear of the pocket's wall at 15 and the outer face at 30.
  return Cut(s, Rod(0, 22, 5, -26, 26));
}

TopoDS_Shape Pin() {
  return Rod(0, 0, 5, -25, 25);
}

Quantity_Color Rgb(int r, int g, int b) {
  return Quantity_Color(r / 255.0, g / 255.0, b / 255.0, Quantity_TOC_sRGB);
}

// Turns about the origin first, then moves: Place(-120, 0, 0, 180) takes local (20, 0, 0) to (-20,
// 0, 0), then to (-140, 0, 0). The other order would land the block at x = +120.
TopLoc_Location Place(double x, double y, double z, double degreesAboutZ = 0) {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), degreesAboutZ * M_PI / 180);
  gp_Trsf m;
  m.SetTranslation(gp_Vec(x, y, z));
  return TopLoc_Location(m * t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.step>\n", argv[0]);
    return 2;
  }
  try {
    Handle(TDocStd_Document) doc = new TDocStd_Document("BinXCAF");
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    // The unit is given in metres, so 0.001 makes the model's numbers millimetres.
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 0.001);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());

    auto part = [&](const TopoDS_Shape& shape, const char* name, const Quantity_Color& colour) {
      // False keeps a compound, which the booleans can return, as one part instead of expanding it
      // into an assembly.
      const TDF_Label label = shapes->AddShape(shape, Standard_False);
      TDataStd_Name::Set(label, name);
      colours->SetColor(label, colour, XCAFDoc_ColorSurf);
      return label;
    };
    const TDF_Label root = shapes->NewShape();
    TDataStd_Name::Set(root, "SampleAssembly");
    auto instance = [&](const TDF_Label& of, const char* name, const TopLoc_Location& where) {
      // The component refers to the part's label, so both blocks share one geometry.
      const TDF_Label c = shapes->AddComponent(root, of, where);
      TDataStd_Name::Set(c, name);
      return c;
    };

    const TDF_Label plate = part(BasePlate(), "BasePlate", Rgb(70, 110, 180));
    // Kept in a variable because AddSubShape needs faces of the very shape that was added; a
    // second FlangedBushing() call would make different ones.
    const TopoDS_Shape bushingShape = FlangedBushing();
    const TDF_Label bushing = part(bushingShape, "FlangedBushing", Rgb(230, 140, 30));
    // The bore is a face colour of its own.
    for (TopExp_Explorer f(bushingShape, TopAbs_FACE); f.More(); f.Next()) {
      BRepAdaptor_Surface s(TopoDS::Face(f.Current()));
      if (s.GetType() == GeomAbs_Cylinder && std::abs(s.Cylinder().Radius() - 9) < 1e-9) {
        colours->SetColor(shapes->AddSubShape(bushing, f.Current()), Rgb(250, 220, 120),
                          XCAFDoc_ColorSurf);
      }
    }
    const TDF_Label block = part(PocketBlock(), "PocketBlock", Rgb(60, 170, 90));
    const TDF_Label pin = part(Pin(), "Pin", Rgb(200, 40, 40));

    instance(plate, "BasePlate.1", Place(0, 0, 0));
    // The flange rests on the plate's top and the tube reaches z = -30; with the blocks' top at
    // 25, the box's middle is (-30 + 25) / 2 = -2.5.
    instance(bushing, "FlangedBushing.1", Place(0, 0, 10));
    instance(block, "PocketBlock.1", Place(120, 0, 0));
    instance(block, "PocketBlock.2", Place(-120, 0, 0, 180));
    instance(pin, "Pin.1", Place(80, 40, 0));
    // Rebuilds the assembly's shape from its components, so it follows the last instance and
    // precedes the transfer.
    shapes->UpdateAssemblies();

    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    STEPCAFControl_Writer writer;
    writer.SetColorMode(Standard_True);
    writer.SetNameMode(Standard_True);
    if (!writer.Transfer(doc, STEPControl_AsIs) || writer.Write(argv[1]) != IFSelect_RetDone) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const Standard_Failure& e) {
    std::fprintf(stderr, "%s\n", e.GetMessageString());
    return 1;
  }
  return 0;
}
