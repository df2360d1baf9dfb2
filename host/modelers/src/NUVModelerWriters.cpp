// The file formats of the part and drawing modelers, registered with the document services.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineCurve.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <VrmlAPI_Writer.hxx>
#include <XSControl_WorkSession.hxx>

#include <dl_attributes.h>
#include <dl_codes.h>
#include <dl_dxf.h>
#include <dl_entities.h>
#include <dl_writer_ascii.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"
#include "NUVFileServices.h"
#include "NUVPartModeler.h"

namespace {

// Copies the curve into an OCCT one. Mismatched counts give null, but knots or multiplicities that
// break the B-spline rules make the constructor throw a Standard_Failure, which ShapeWriter
// catches.
Handle(Geom_BSplineCurve) ToOcc(const NUVBSplineCurve& c) {
  const int np = c.PoleCount(), nk = int(c.knots.size());
  if (np < 2 || nk < 2 || int(c.mults.size()) != nk) return nullptr;
  // OCCT arrays are declared from 1 here while the vectors start at 0, hence i + 1 on the left
  // side throughout.
  TColgp_Array1OfPnt poles(1, np);
  for (int i = 0; i < np; ++i)
    poles(i + 1) = gp_Pnt(c.poles[std::size_t(3 * i)], c.poles[std::size_t(3 * i + 1)],
                          c.poles[std::size_t(3 * i + 2)]);
  TColStd_Array1OfReal knots(1, nk);
  TColStd_Array1OfInteger mults(1, nk);
  for (int i = 0; i < nk; ++i)
    knots(i + 1) = c.knots[std::size_t(i)], mults(i + 1) = c.mults[std::size_t(i)];
  // The constructor checks the sum rule: degree 3 with two knots of multiplicity 4 needs 4 poles,
  // as 8 = 4 + 3 + 1.
  return new Geom_BSplineCurve(poles, knots, mults, c.degree);
}

// With origin (10, 0, 0) and the default axes, sketch point (2, 3) lands at (12, 3, 0). The axes
// are used as they are, so an axis that is not of unit length scales the sketch.
gp_Pnt SketchPoint(const NUVPrtSketch& k, double x, double y) {
  return gp_Pnt(k.origin[0] + x * k.horizontal[0] + y * k.vertical[0],
                k.origin[1] + x * k.horizontal[1] + y * k.vertical[1],
                k.origin[2] + x * k.horizontal[2] + y * k.vertical[2]);
}

// Wires of every sketch polyline (placed in 3D) and of every wire curve, and the points as
// vertices. false with a message when a piece cannot be built.
bool PartShape(const NUVPrtPart& part, TopoDS_Compound& out, std::string& error) {
  BRep_Builder b;
  // The compound has to be made before anything can be added to it.
  b.MakeCompound(out);
  int pieces = 0;
  for (const NUVPrtSet& set : part.sets) {
    for (const NUVPrtSketch& k : set.sketches)
      for (const NUVPrtPolyline& p : k.polylines) {
        BRepBuilderAPI_MakePolygon poly;
        // Testing i + 1 leaves out a trailing x that has no y.
        for (std::size_t i = 0; i + 1 < p.xy.size(); i += 2)
          poly.Add(SketchPoint(k, p.xy[i], p.xy[i + 1]));
        if (p.closed) poly.Close();
        // Coincident points add no edge, so a polyline with fewer than two distinct points is not
        // done. One such piece refuses the whole part, whereas the window merely leaves short
        // polylines out.
        if (!poly.IsDone()) {
          error = "a sketch polyline is degenerate";
          return false;
        }
        b.Add(out, poly.Wire());
        ++pieces;
      }
    for (const auto& pt : set.points) {
      b.Add(out, BRepBuilderAPI_MakeVertex(gp_Pnt(pt[0], pt[1], pt[2])).Vertex());
      ++pieces;
    }
    for (const NUVPrtWireFeature& f : set.wireFeatures)
      for (const NUVPrtWire& w : f.wires) {
        BRepBuilderAPI_MakeWire wire;
        for (const NUVBSplineCurve& c : w.edges) {
          Handle(Geom_BSplineCurve) curve = ToOcc(c);
          if (curve.IsNull()) {
            error = "a wire curve is malformed";
            return false;
          }
          // No parameters are given, so the edge covers the curve's full range.
          BRepBuilderAPI_MakeEdge edge(curve);
          if (!edge.IsDone()) {
            error = "a wire curve is degenerate";
            return false;
          }
          wire.Add(edge.Edge());
          // MakeWire accepts an edge only if it touches the wire built so far, so the order of the
          // edges matters. Checking after each one stops at the first gap.
          if (!wire.IsDone()) {
            error = "a wire's edges do not meet";
            return false;
          }
        }
        // Tested before Wire() is called, which throws on a builder that was given no edges.
        if (w.edges.empty()) {
          error = "a wire has no edges";
          return false;
        }
        b.Add(out, wire.Wire());
        ++pieces;
      }
  }
  // An empty compound would still be a valid shape, so a part without geometry is refused here by
  // count.
  if (pieces == 0) {
    error = "the part holds no geometry";
    return false;
  }
  return true;
}

// The temporary file lies in the target's own directory because rename works only within one file
// system. For process 1234, part.stp is first written as part.stp.tmp1234, so that two processes
// saving to one path do not share it.
std::string TempBeside(const char* path) {
  return std::string(path) + ".tmp" + std::to_string(::getpid());
}

// Runs write(temp) and renames temp over path: path is whole or untouched.
template <class F>
HRESULT WriteThroughTemp(const char* path, NUVString& error, F write) {
  const std::string tmp = TempBeside(path);
  bool ok = false;
  try {
    // The callback reports failure by returning false; an OCCT exception is turned into the same
    // result below.
    ok = write(tmp);
  } catch (const Standard_Failure& f) {
    ok = false;
  }
  // The rename is tried only after a good write, and it replaces an existing file in one step. If
  // either fails, the temporary file is removed and the old target stays as it was.
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    error = NUVString((std::string(path) + ": could not be written").c_str());
    return E_FAIL;
  }
  return S_OK;
}

// The exchange writers report their transfer statistics through the default messenger, which
// prints on standard output: the runtime's output is its own, so only failures are printed, on
// standard error.
void QuietTransferMessages() {
  [[maybe_unused]] static const bool done = [] {
    const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
    // The old printers have to go first: the new one is of the same type and would be removed with
    // them.
    messenger->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    messenger->AddPrinter(new Message_PrinterOStream("cerr", Standard_False, Message_Fail));
    return true;
  }();
}

// The shape is built and checked in full before any file is opened, so a refused part leaves
// nothing on disk. The kind selects the exchange writer and is named in the message for a document
// that is not a part.
HRESULT ShapeWriter(NUVDocument* document, const char* path, NUVString& error, const char* kind) {
  QuietTransferMessages();
  NUVPrtPart* part = NUVPartModeler::GetPart(document);
  if (!part) {
    error = NUVString((std::string(path) + ": only a part is written as " + kind).c_str());
    return E_FAIL;
  }
  TopoDS_Compound shape;
  std::string why;
  // Catches what OCCT throws while building, such as a curve with bad multiplicities, so that it
  // becomes an error message for the caller.
  try {
    if (!PartShape(*part, shape, why)) {
      error = NUVString((std::string(path) + ": not written: " + why).c_str());
      return E_FAIL;
    }
  } catch (const Standard_Failure&) {
    error = NUVString((std::string(path) + ": not written: invalid geometry").c_str());
    return E_FAIL;
  }
  const std::string k = kind;
  return WriteThroughTemp(path, error, [&](const std::string& tmp) {
    if (k == "stp") {
      STEPControl_Writer w;
      if (w.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
      // Written through our own stream: the writer's Write announces the file on stdout.
      Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(w.WS()->Protocol());
      // The protocol decides how the entities are written out, so without it or the model there is
      // nothing to send.
      if (protocol.IsNull() || w.Model().IsNull()) return false;
      StepData_StepWriter sw(w.Model());
      // SendModel only prepares the text in memory; Print then puts it into the stream, so the two
      // cannot be swapped.
      sw.SendModel(protocol);
      std::ofstream out(tmp, std::ios::binary);
      // Flushing before the test brings out errors on buffered data, such as a full disk, while
      // the rename can still be held back.
      return sw.Print(out) && out.flush().good();
    }
    if (k == "igs") {
      IGESControl_Controller::Init();
      // The file's unit is the millimetre.
      IGESControl_Writer w("MM", 0);
      if (!w.AddShape(shape)) return false;
      // Completes the IGES model once the shape has been added, before it is written.
      w.ComputeModel();
      return w.Write(tmp.c_str()) == Standard_True;
    }
    // Any kind other than the two above ends here; the wrappers below pass only "wrl" besides
    // them.
    VrmlAPI_Writer w;
    return w.Write(shape, tmp.c_str()) == Standard_True;
  });
}

// The format table takes plain functions without a kind argument, so each of these three wrappers
// fixes one kind for ShapeWriter.
HRESULT WriteStep(NUVDocument* d, const char* p, NUVString& e) {
  return ShapeWriter(d, p, e, "stp");
}
HRESULT WriteIges(NUVDocument* d, const char* p, NUVString& e) {
  return ShapeWriter(d, p, e, "igs");
}
HRESULT WriteVrml(NUVDocument* d, const char* p, NUVString& e) {
  return ShapeWriter(d, p, e, "wrl");
}

// The caller hands over the finished text, so nothing is opened until the XML is complete. The
// reason for a failure is passed on unchanged.
HRESULT WriteXml(const char* path, const std::string& text, NUVString& error) {
  std::string why;
  if (!NUVWriteFileAtomically(path, text, why)) {
    error = NUVString(why.c_str());
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WritePartXml(NUVDocument* d, const char* path, NUVString& error) {
  NUVPrtPart* part = NUVPartModeler::GetPart(d);
  if (!part) {
    error = NUVString((std::string(path) + ": only a part is written as NUVPart").c_str());
    return E_FAIL;
  }
  return WriteXml(path, NUVPartModeler::ToXml(*part), error);
}

HRESULT WriteDrawingXml(NUVDocument* d, const char* path, NUVString& error) {
  NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(d);
  if (!drawing) {
    error = NUVString((std::string(path) + ": only a drawing is written as NUVDrawing").c_str());
    return E_FAIL;
  }
  return WriteXml(path, NUVDrawingModeler::ToXml(*drawing), error);
}

// The drawing's views in the DXF model space: each view's polylines at their place and scale on
// the sheet (millimetres), one layer per view ("View1", "View2", ... over all sheets), each
// polyline an LWPOLYLINE in its own colour (24-bit true colour, white as the index colour).
bool WriteDxfFile(const NUVDrwDrawing& drawing, const std::string& file) {
  // Counted ahead of the writing because the layer table states its size before its entries.
  int layers = 0;
  for (const NUVDrwSheet& s : drawing.sheets) layers += int(s.views.size());
  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> dw(dxf.out(file.c_str(), DL_VERSION_2000));
  if (!dw || dw->openFailed()) return false;
  const DL_Attributes none(std::string(""), DL_Codes::white, -1, "CONTINUOUS", 1.0);
  // DXF is written strictly front to back, in the order header, tables, blocks, entities, objects.
  // Each table or section must be ended before the next begins, so these calls cannot be regrouped
  // freely.
  dxf.writeHeader(*dw);
  dw->sectionEnd();
  dw->sectionTables();
  dxf.writeVPort(*dw);
  dw->tableLinetypes(3);
  dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  dw->tableEnd();
  // One more than the views, for layer "0": sheets with 2 and 3 views give 5 layers and a table
  // size of 6.
  dw->tableLayers(layers + 1);
  dxf.writeLayer(*dw, DL_LayerData("0", 0), none);
  // These names must match the ones the entity loop builds. Both count from 1, and views without
  // polylines are counted in both places, so the numbers stay in step.
  for (int i = 1; i <= layers; ++i)
    dxf.writeLayer(*dw, DL_LayerData("View" + std::to_string(i), 0), none);
  dw->tableEnd();
  dw->tableStyle(1);
  dxf.writeStyle(*dw, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
  dw->tableEnd();
  dxf.writeView(*dw);
  dxf.writeUcs(*dw);
  dw->tableAppid(1);
  dxf.writeAppid(*dw, "ACAD");
  dw->tableEnd();
  dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
  dxf.writeBlockRecord(*dw);
  dw->tableEnd();
  dw->sectionEnd();
  dw->sectionBlocks();
  // Defines the blocks that the block record table written above refers to.
  for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
    dxf.writeBlock(*dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, block);
  }
  dw->sectionEnd();
  dw->sectionEntities();
  int layer = 0;
  for (const NUVDrwSheet& s : drawing.sheets)
    for (const NUVDrwView& v : s.views) {
      // The number runs on across sheets: after a first sheet with two views, the second sheet
      // starts at View3.
      const std::string name = "View" + std::to_string(++layer);
      for (const NUVDrwPolyline& p : v.polylines) {
        const int n = int(p.xy.size() / 2);
        if (n < 2) continue;
        // One value that is not finite fails the whole file, and WriteThroughTemp then deletes the
        // partial output.
        for (double c : p.xy)
          if (!std::isfinite(c)) return false;
        const auto byte = [](int c) { return std::clamp(c, 0, 255); };
        // Red goes in the high byte: (255, 128, 0) packs to 0xFF8000, or 16744448. Without the
        // clamp, a value above 255 would spill into the neighbouring channel.
        const int rgb = byte(p.rgb[0]) << 16 | byte(p.rgb[1]) << 8 | byte(p.rgb[2]);
        const DL_Attributes a(name, DL_Codes::white, rgb, -1, "BYLAYER");
        // The vertex count is stated up front, so exactly n vertices must follow. Closing is a
        // flag here, so the first point is not repeated as it is in the window.
        dxf.writePolyline(*dw, DL_PolylineData(n, 0, 0, p.closed ? 1 : 0), a);
        for (int i = 0; i < n; ++i)
          dxf.writeVertex(*dw, DL_VertexData(v.x + v.scale * p.xy[std::size_t(2 * i)],
                                             v.y + v.scale * p.xy[std::size_t(2 * i + 1)], 0.0));
        dxf.writePolylineEnd(*dw);
      }
    }
  dw->sectionEnd();
  dxf.writeObjects(*dw);
  dxf.writeObjectsEnd(*dw);
  dw->dxfEOF();
  // Closing writes out the buffered text; the size test below would otherwise see an incomplete
  // file.
  dw->close();
  // Opened at its end, so that tellg gives the file's size; an empty file counts as a failure.
  std::ifstream check(file, std::ios::binary | std::ios::ate);
  return check && check.tellg() > 0;
}

HRESULT WriteDxf(NUVDocument* d, const char* path, NUVString& error) {
  NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(d);
  if (!drawing) {
    error = NUVString((std::string(path) + ": only a drawing is written as dxf").c_str());
    return E_FAIL;
  }
  // Counts over all sheets, as the export does, not just the active one, and refuses before a
  // temporary file is made.
  int polylines = 0;
  for (const NUVDrwSheet& s : drawing->sheets)
    for (const NUVDrwView& v : s.views) polylines += int(v.polylines.size());
  if (polylines == 0) {
    error = NUVString((std::string(path) + ": not written: the drawing holds no geometry").c_str());
    return E_FAIL;
  }
  return WriteThroughTemp(path, error,
                          [&](const std::string& tmp) { return WriteDxfFile(*drawing, tmp); });
}

// Gives a message such as: a.dwg: no writer for "dwg" files here; nothing was written. The path
// itself is not touched.
HRESULT Refuse(const char* path, const char* kind, NUVString& error) {
  error = NUVString(
      (std::string(path) + ": no writer for \"" + kind + "\" files here; nothing was written")
          .c_str());
  return E_FAIL;
}
HRESULT RefuseDwg(NUVDocument*, const char* p, NUVString& e) {
  return Refuse(p, "dwg", e);
}
HRESULT RefuseModel(NUVDocument*, const char* p, NUVString& e) {
  return Refuse(p, "model", e);
}

// The initialiser of this constant runs at program or library load, so the formats are registered
// without anyone calling in. The strings are the type names a save is asked for; "dwg" and "model"
// are registered too, so that asking for them gives the refusal message.
[[maybe_unused]] const bool registered = [] {
  NUVDocumentServices::RegisterFormat("NUVPart", &WritePartXml);
  NUVDocumentServices::RegisterFormat("NUVDrawing", &WriteDrawingXml);
  NUVDocumentServices::RegisterFormat("stp", &WriteStep);
  NUVDocumentServices::RegisterFormat("igs", &WriteIges);
  NUVDocumentServices::RegisterFormat("wrl", &WriteVrml);
  NUVDocumentServices::RegisterFormat("dxf", &WriteDxf);
  NUVDocumentServices::RegisterFormat("dwg", &RefuseDwg);
  NUVDocumentServices::RegisterFormat("model", &RefuseModel);
  return true;
}();

}  // namespace
