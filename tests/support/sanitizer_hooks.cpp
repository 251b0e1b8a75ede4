// The sanitizers' defaults for the programs that host MLT and GLib in their
// own process. MLT 7.12 keeps what its repository registers past
// mlt_factory_close and a chain's list of its source's parameters past the
// chain, and GLib what its library constructor allocates: that is theirs,
// not the plug-ins'. Only the slow unwinder sees through libmlt
// and GLib, built without frame pointers, to where it was allocated. The
// sanitizer runtime finds the hooks only among the program's exports, so
// they are linked into the program, not into a library.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:mlt_repository_init\nleak:mlt_chain_set_source\nleak:_dl_init\n";
}
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
