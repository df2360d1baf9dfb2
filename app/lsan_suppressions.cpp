// Open CASCADE's exchange layer allocates its static tables (controllers, static parameters,
// editors) once per process and never frees them. Its libraries carry no frame pointers, so the
// leak stacks stop at its allocator; those are suppressed, while allocations made by our code
// (new, std containers) are still checked. A run with ASAN_OPTIONS=fast_unwind_on_malloc=0 shows
// full stacks when this needs re-checking. Fontconfig, under Cairo's text, keeps patterns of the
// fonts it matched in caches that live as long as the process; its frames are suppressed too.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:Standard_MMgrRaw::Allocate\n"
         "leak:Standard_MMgrRaw::Reallocate\n"
         "leak:IFSelect_Editor::IFSelect_Editor\n"
         "leak:GeomToStep_MakeDirection::GeomToStep_MakeDirection\n"
         "leak:libfontconfig.so\n";
}
