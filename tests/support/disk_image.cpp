/*
 * Builds disk images by running the system's own tools on files in a temporary folder and reading
 * the result back as bytes. Each builder makes its own TempDir, hands paths inside it to Run, and
 * reads the finished image before the folder goes away at the end of the function. Volumes from
 * one builder can be fed to the next: file systems into a partitioned disk, and that disk into a
 * converted format.
 */
#include "tests/support/disk_image.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/support/temp_dir.h"

namespace testing_support {

namespace {

constexpr std::size_t kSector = 512;
// Where the first partition begins, as partitioning tools align it.
constexpr std::size_t kFirstSector = 2048;

// Runs a tool with its output and messages discarded, and fails the test where it fails.
void Run(const std::vector<std::string>& args) {
    // The environment is changed in the child only, so the test process keeps its own settings.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        // mtools refuses a file system whose geometry no drive has unless told to go on.
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        // Names are given in UTF-8, which mtools writes in its DOS code page.
        setenv("LC_ALL", "C.UTF-8", 1);
        const int devNull = open("/dev/null", O_WRONLY);
        // Both streams must point at /dev/null before the tool starts. Leaving through _exit skips
        // the exit handlers and the buffered output that the child inherited from the test
        // process.
        if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0 || dup2(devNull, STDERR_FILENO) < 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        // Reached only when execvp could not start the tool, since a successful call does not
        // return.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A tool ended by a signal counts as failed too; its exit status has a meaning only when
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " failed";
}

}  // namespace

ImageBytes BuildFat(const std::vector<ImageFile>& files, unsigned kib) {
    const TempDir dir;
    const std::string image = (dir.path() / "fs.img").string();
    Run({"mkfs.fat", "-C", image, std::to_string(kib)});
    std::set<std::string> folders;
    for (const ImageFile& file : files) {
        // Visits the folders from the outside in: "A/B/C.COM" gives "A", then "A/B", so a parent
        // exists before its child is made.
        for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
             slash = file.path.find('/', slash + 1)) {
            if (const std::string folder = file.path.substr(0, slash);
                folders.insert(folder).second) {
                Run({"mmd", "-i", image, "::" + folder});
            }
        }
        // The same host file is overwritten for each entry; the name inside the image comes from
        // mcopy's target.
        const std::string source = dir.Write("content", file.bytes).string();
        Run({"mcopy", "-D", "o", "-i", image, source, "::" + file.path});
        // Deleting before the next file is written means that later files may reuse the freed
        // space.
        if (file.deleted) {
            Run({"mdel", "-i", image, "::" + file.path});
        }
    }
    return ReadBytes(image);
}

ImageBytes BuildExt2(const std::vector<ImageFile>& files, const std::vector<std::string>& commands,
                     unsigned kib) {
    const TempDir dir;
    // The size of this zero-filled file sets the size of the file system, and -F lets mke2fs
    // format a regular file.
    const std::string image = dir.Write("fs.img", ImageBytes(std::size_t{kib} * 1024)).string();
    Run({"mke2fs", "-q", "-F", "-t", "ext2", image});
    for (const ImageFile& file : files) {
        const std::string source = dir.Write("content", file.bytes).string();
        Run({"debugfs", "-w", "-R", "write " + source + " \"" + file.path + "\"", image});
    }
    for (const std::string& command : commands) {
        Run({"debugfs", "-w", "-R", command, image});
    }
    return ReadBytes(image);
}

ImageBytes BuildPartitionedDisk(const std::vector<ImageBytes>& volumes) {
    std::string table = "label: dos\n";
    std::size_t next = kFirstSector;
    std::vector<std::size_t> starts;
    for (const ImageBytes& volume : volumes) {
        // Rounds up to whole sectors: 1000 bytes take (1000 + 511) / 512 = 2.
        const std::size_t sectors = (volume.size() + kSector - 1) / kSector;
        table +=
            "start=" + std::to_string(next) + ", size=" + std::to_string(sectors) + ", type=6\n";
        starts.push_back(next);
        // Keeps each start aligned: a volume of 2880 sectors at 2048 takes up 4096, so the next
        // one starts at 6144.
        next += (sectors + kFirstSector - 1) / kFirstSector * kFirstSector;
    }
    const TempDir dir;
    const std::string disk = dir.Write("disk.hdd", ImageBytes(next * kSector)).string();
    const std::string script = dir.Write("table", table).string();
    // sfdisk reads the table from its standard input, so a shell does the redirection; the disk's
    // path arrives as $0 and the script's as $1.
    Run({"sh", "-c", "sfdisk -q \"$0\" < \"$1\"", disk, script});
    ImageBytes bytes = ReadBytes(disk);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        // The volumes go in after sfdisk has run, and from sector 2048 on, so they leave the
        // partition table in sector 0 as it was written.
        std::copy(volumes[i].begin(), volumes[i].end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(starts[i] * kSector));
    }
    return bytes;
}

ImageBytes ConvertDisk(const ImageBytes& raw, const std::string& format,
                       const std::string& options) {
    const TempDir dir;
    const std::string source = dir.Write("disk.raw", raw).string();
    const std::string target = (dir.path() / ("disk." + format)).string();
    std::vector<std::string> args = {"qemu-img", "convert", "-f", "raw", "-O", format};
    if (!options.empty()) {
        args.insert(args.end(), {"-o", options});
    }
    args.insert(args.end(), {source, target});
    Run(args);
    return ReadBytes(target);
}

}  // namespace testing_support
