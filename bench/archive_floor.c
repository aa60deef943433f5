// The decompression floor of an archive scan without a process per archive: reads every file
// in FOLDER as an archive with libarchive, every member's data to its end in the reader's own
// blocks, and matches nothing, all on one thread. What bsdtar -xOf costs beyond this is the
// starting of a process and the writing of the data.
//
//   archive_floor FOLDER

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <stdio.h>
#include <string.h>

// Reads the archive at `path` whole; 0, or -1 where it could not be read to its end.
static int ReadArchive(const char* path, unsigned long long* bytes) {
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    int status = archive_read_open_filename(a, path, 64 * 1024);
    struct archive_entry* entry;
    while (status == ARCHIVE_OK && (status = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const void* data;
        size_t size;
        la_int64_t offset;
        while ((status = archive_read_data_block(a, &data, &size, &offset)) == ARCHIVE_OK) {
            *bytes += size;
        }
        if (status == ARCHIVE_EOF) {
            status = ARCHIVE_OK;
        }
    }
    if (status != ARCHIVE_EOF) {
        fprintf(stderr, "archive_floor: %s: %s\n", path, archive_error_string(a));
    }
    archive_read_free(a);
    return status == ARCHIVE_EOF ? 0 : -1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: archive_floor FOLDER\n");
        return 2;
    }
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 2;
    }
    unsigned long long archives = 0;
    unsigned long long bytes = 0;
    int failed = 0;
    char path[4096];
    for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
        failed |= ReadArchive(path, &bytes);
        ++archives;
    }
    closedir(dir);
    printf("%llu archives, %llu bytes\n", archives, bytes);
    return failed ? 1 : 0;
}
