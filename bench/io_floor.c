// The I/O floor of a scan: walks the tree once and reads every .exe and .com file whole, opened
// relative to its folder, in 256 KiB reads into one buffer, and matches nothing, all on one
// thread. A scanner that reads on one thread can come near this time, never below it; matching
// parts of a large file on two threads at once, as talmoro-scan does, hides the matching behind
// the reading.
//
//   io_floor FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned char g_buffer[256 * 1024];
static uint64_t g_files;
static uint64_t g_bytes;

static int IsCandidate(const char* name) {
    const size_t n = strlen(name);
    return n >= 4 &&
           (strcasecmp(name + n - 4, ".exe") == 0 || strcasecmp(name + n - 4, ".com") == 0);
}

static void ReadWhole(int dirFd, const char* name) {
    const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    for (ssize_t got; (got = read(fd, g_buffer, sizeof g_buffer)) > 0;) {
        g_bytes += (uint64_t)got;
    }
    close(fd);
    ++g_files;
}

static void Walk(int folderFd) {
    DIR* dir = fdopendir(folderFd);
    if (dir == NULL) {
        close(folderFd);
        return;
    }
    for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
            continue;
        }
        int isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0) {
                Walk(sub);
            }
        } else if (IsCandidate(name)) {
            ReadWhole(dirfd(dir), name);
        }
    }
    closedir(dir);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: io_floor FOLDER\n");
        return 2;
    }
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[1]);
        return 2;
    }
    Walk(root);
    printf("%llu files, %llu bytes\n", (unsigned long long)g_files, (unsigned long long)g_bytes);
    return 0;
}
