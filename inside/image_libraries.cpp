/*
 * Opens three shared libraries by soname and resolves the functions the image reader calls into
 * one table of pointers. The first call to either public function builds the table, and its
 * outcome, success or failure, is kept until the process ends, so a failed load is not tried
 * again. LoadImageLibraries() must have returned true before ImageLib() is used, because the
 * latter dereferences the optional without checking it.
 */
#include "inside/image_libraries.h"

#include <dlfcn.h>

#include <optional>

namespace inside {

namespace {

// `Function` is deduced from the field passed in, so the cast takes the exact pointer type the
// header declares.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The sonames are those of the libraries the build found (TALMORO_*_SONAME, from CMake). The
// libraries stay loaded until the process ends.
std::optional<ImageLibraries> Load() {
    // RTLD_NOW makes an unresolved function fail here, not at a call in the middle of a scan.
    void* bfio = dlopen(TALMORO_BFIO_SONAME, RTLD_NOW | RTLD_LOCAL);
    void* vmdk = dlopen(TALMORO_VMDK_SONAME, RTLD_NOW | RTLD_LOCAL);
    void* tsk = dlopen(TALMORO_TSK_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (bfio == nullptr || vmdk == nullptr || tsk == nullptr) {
        return std::nullopt;
    }
    ImageLibraries lib{};
// The one name gives both symbol and field: TALMORO_BIND(tsk, tsk_fs_read) becomes Bind(tsk,
// "tsk_fs_read", lib.tsk_fs_read).
#define TALMORO_BIND(library, name) Bind(library, #name, lib.name)
    // A field added to ImageLibraries needs its line here, or it stays null although loading
    // succeeds.
    const bool bound =
        TALMORO_BIND(tsk, tsk_img_open_external) && TALMORO_BIND(tsk, tsk_img_open_utf8_sing) &&
        TALMORO_BIND(tsk, tsk_img_close) && TALMORO_BIND(tsk, tsk_vs_open) &&
        TALMORO_BIND(tsk, tsk_vs_part_get) && TALMORO_BIND(tsk, tsk_vs_close) &&
        TALMORO_BIND(tsk, tsk_fs_open_img) && TALMORO_BIND(tsk, tsk_fs_read) &&
        TALMORO_BIND(tsk, tsk_fs_dir_walk) && TALMORO_BIND(tsk, tsk_fs_file_read) &&
        TALMORO_BIND(tsk, tsk_fs_close) && TALMORO_BIND(bfio, libbfio_handle_initialize) &&
        TALMORO_BIND(bfio, libbfio_handle_free) && TALMORO_BIND(bfio, libbfio_pool_initialize) &&
        TALMORO_BIND(bfio, libbfio_pool_append_handle) && TALMORO_BIND(bfio, libbfio_pool_free) &&
        TALMORO_BIND(bfio, libbfio_error_free) && TALMORO_BIND(vmdk, libvmdk_handle_initialize) &&
        TALMORO_BIND(vmdk, libvmdk_handle_open_file_io_handle) &&
        TALMORO_BIND(vmdk, libvmdk_handle_get_number_of_extents) &&
        TALMORO_BIND(vmdk, libvmdk_handle_open_extent_data_files_file_io_pool) &&
        TALMORO_BIND(vmdk, libvmdk_handle_get_media_size) &&
        TALMORO_BIND(vmdk, libvmdk_handle_read_buffer_at_offset) &&
        TALMORO_BIND(vmdk, libvmdk_handle_close) && TALMORO_BIND(vmdk, libvmdk_handle_free) &&
        TALMORO_BIND(vmdk, libvmdk_error_free);
#undef TALMORO_BIND
    if (!bound) {
        return std::nullopt;
    }
    return lib;
}

const std::optional<ImageLibraries>& Loaded() {
    static const std::optional<ImageLibraries> libraries = Load();
    return libraries;
}

}  // namespace

bool LoadImageLibraries() {
    return Loaded().has_value();
}

const ImageLibraries& ImageLib() {
    return *Loaded();
}

}  // namespace inside
