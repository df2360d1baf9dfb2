// The runtime's "section" job: load products, cut them with one section plane, report and save.
#pragma once

#include <string>
#include <vector>

// args: the job's arguments (after "section"); argv0 finds the resources next to the runtime.
// The module must be loaded. Returns the process exit code: 0 done, 1 the job failed (bad file,
// nothing cut, cannot save), 2 bad arguments.
int NUVRunSectionJob(const std::vector<std::string>& args, const char* argv0);
// Starts reading the job's first file, so that its reader works while the runtime starts up.
void NUVPrefetchSectionJob(const std::vector<std::string>& args, const char* argv0);

// The help text of the job.
const char* NUVSectionJobUsage();

#include "NUVList.h"

class NUVISiSectionResult;
class NUVMathAxis;

// The job's two pictures of a result into folder (section_3d.png with the products clipped at
// the plane of frame, section_face.png face-on, filled); false with the reason.
bool NUVWriteSectionImages(const std::string& folder, const NUVListValNUVBaseUnknown_var& products,
                           NUVISiSectionResult* result, const NUVMathAxis& frame,
                           std::string& error);

// Prints one line per cut product of result's records as the job does (frame: the plane's;
// names: the products' names when the records do not name them); returns the number of lines.
int NUVPrintSectionReport(NUVISiSectionResult* result, const NUVMathAxis& frame,
                          const std::vector<std::string>& names = {});

// What result's records cut, as the report counts it: the products with a polyline, the
// polylines, the closed ones and the area they enclose (mm2, holes subtracted).
struct NUVSectionFigures {
  int products = 0, loops = 0, closed = 0;
  double area = 0.0;
};
NUVSectionFigures NUVMeasureSection(NUVISiSectionResult* result, const NUVMathAxis& frame);
