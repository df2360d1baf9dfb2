// The native document file (private): XML written with pugixml.
//
//   <nuvdoc format="1" type="NUVPart" name="..." compound="1" nextId="9" crc32="...">
//     <nativeFormat name="contsectionplane"/>
//     <roots c="1"><l ref="3"/></roots>
//     <container id="2" type="contsectionplane" name="contsectionplane">
//       <feature id="3" type="SECTIONPLANE" startUp="SECTIONPLANE" catalog="..." name="...">
//         <a n="SectionPlanePos" t="double" list="1" c="12" v="0x1p+0 0x0p+0 ..."/>
//         <a n="SectionPlaneName" t="string" list="0" c="1"><v x="Section.1"/></a>
//         <a n="SectionResult" t="link" list="0" c="1"><l ref="4"/></a>
//       </feature>
//     </container>
//   </nuvdoc>
//
// c is the number of values: numbers as one space-separated list, texts and links one element each.
// Doubles are hexadecimal floating point ("%a"), infinities "inf"/"-inf", NaN "nan:" and its 64
// bits in hex, so every value comes back bit for bit. Texts escape '%', control bytes and bytes
// that are not UTF-8 as %XX. Links name an object of the file (ref), an object of another open
// document (doc, ref), or an object of a link domain (domain, key). crc32 covers the whole
// element tree but itself; a file whose sum does not match is damaged.
#pragma once

#include <string>

#include "NUVFileServices.h"

class NUVDocument;

class NUVDocumentStore {
 public:
  // The file text of document; skipped counts the links left out (targets without identity).
  static std::string Write(NUVDocument* document, int& skipped);
  // A new document (not open yet, no reference of the open list) built from text; null with a
  // message in error when the text is not a sound document.
  static NUVDocument* Read(const std::string& text, const std::string& path, std::string& error);

 private:
  struct Writer;
  struct Reader;
};
