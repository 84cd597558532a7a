// Host images are linked from this file and the driver's static libraries; the link pulls in the library's
// _ModuleEntryPoint (-Wl,--undefined) and exports it alone (cmake/host-image.map).
