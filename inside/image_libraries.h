#pragma once

#include <libbfio.h>
#include <libvmdk.h>
#include <tsk/libtsk.h>

// The Sleuth Kit, libvmdk and libbfio are loaded when the first disk image is read rather than
// linked: they pull in some forty shared libraries (network, Kerberos, databases), whose loading
// would cost every start of the scanner about 20 ms, while most scans meet no image.
namespace inside {

// The functions of theirs that the image reader calls, under their own names.
struct ImageLibraries {
    decltype(&::tsk_img_open_external) tsk_img_open_external;
    decltype(&::tsk_img_open_utf8_sing) tsk_img_open_utf8_sing;
    decltype(&::tsk_img_close) tsk_img_close;
    decltype(&::tsk_vs_open) tsk_vs_open;
    decltype(&::tsk_vs_part_get) tsk_vs_part_get;
    decltype(&::tsk_vs_close) tsk_vs_close;
    decltype(&::tsk_fs_open_img) tsk_fs_open_img;
    decltype(&::tsk_fs_read) tsk_fs_read;
    decltype(&::tsk_fs_dir_walk) tsk_fs_dir_walk;
    decltype(&::tsk_fs_file_read) tsk_fs_file_read;
    decltype(&::tsk_fs_close) tsk_fs_close;
    decltype(&::libbfio_handle_initialize) libbfio_handle_initialize;
    decltype(&::libbfio_handle_free) libbfio_handle_free;
    decltype(&::libbfio_pool_initialize) libbfio_pool_initialize;
    decltype(&::libbfio_pool_append_handle) libbfio_pool_append_handle;
    decltype(&::libbfio_pool_free) libbfio_pool_free;
    decltype(&::libbfio_error_free) libbfio_error_free;
    decltype(&::libvmdk_handle_initialize) libvmdk_handle_initialize;
    decltype(&::libvmdk_handle_open_file_io_handle) libvmdk_handle_open_file_io_handle;
    decltype(&::libvmdk_handle_get_number_of_extents) libvmdk_handle_get_number_of_extents;
    decltype(&::libvmdk_handle_open_extent_data_files_file_io_pool)
        libvmdk_handle_open_extent_data_files_file_io_pool;
    decltype(&::libvmdk_handle_get_media_size) libvmdk_handle_get_media_size;
    decltype(&::libvmdk_handle_read_buffer_at_offset) libvmdk_handle_read_buffer_at_offset;
    decltype(&::libvmdk_handle_close) libvmdk_handle_close;
    decltype(&::libvmdk_handle_free) libvmdk_handle_free;
    decltype(&::libvmdk_error_free) libvmdk_error_free;
};

// Loads the libraries on the first call, from any thread; false when one of them or one of
// their functions is missing, and images cannot be read.
bool LoadImageLibraries();
// The functions, once LoadImageLibraries() has said they are there.
const ImageLibraries& ImageLib();

}  // namespace inside
