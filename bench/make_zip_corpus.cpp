// Writes the corpus of the archive benchmark (archive_bench.sh): ZIP archives as a collection
// of old software holds them, each of a few to a few dozen members. Most members are programs
// (.EXE, .COM) of program-like bytes (program_bytes.c), 2 KiB to 512 KiB, one in eight with a
// signature somewhere in it; the rest are data and text that no scan matches but every reader
// decompresses. Most archives are deflated; one in four is stored, as a collection holds
// archives made to be zipped again or to span disks. The same arguments give the same archives.
//
//   make_zip_corpus DIR ARCHIVES

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/signatures.h"
#include "program_bytes.h"

namespace {

constexpr std::size_t kMaxMember = 512 * 1024;

struct Member {
    std::string name;
    std::size_t size;
    int virus;  // the signature it carries, or -1
};

// Sizes spread evenly over the powers of two from 2 KiB up, as programs and their data are.
std::size_t MemberSize() {
    const std::uint64_t r = NextRandom();
    const std::size_t base = std::size_t{2048} << (r % 8);
    return base + static_cast<std::size_t>((r >> 8) % base);
}

Member NextMember(int index) {
    const std::uint64_t r = NextRandom();
    static const char* const kProgram[] = {"EXE", "COM"};
    static const char* const kData[] = {"DAT", "TXT", "OVL", "HLP"};
    const bool program = r % 4 != 0;
    const char* extension = program ? kProgram[(r >> 8) % 2] : kData[(r >> 8) % 4];
    char name[64];
    std::snprintf(name, sizeof name, "FILE%02d.%s", index, extension);
    const int virus =
        program && (r >> 16) % 8 == 0 ? static_cast<int>((r >> 24) % kVirusCount) : -1;
    return {name, std::min(MemberSize(), kMaxMember), virus};
}

bool Fail(archive* a, const std::string& what) {
    std::fprintf(stderr, "make_zip_corpus: %s: %s\n", what.c_str(), archive_error_string(a));
    return false;
}

bool WriteArchive(const std::string& path, std::vector<std::uint8_t>& buffer) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // The writer takes one method for the whole archive.
    archive_write_set_format_option(a, "zip", "compression",
                                    NextRandom() % 4 == 0 ? "store" : "deflate");
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        return Fail(a, path);
    }
    const int members = 4 + static_cast<int>(NextRandom() % 29);
    bool ok = true;
    for (int i = 0; i < members && ok; ++i) {
        const Member member = NextMember(i);
        FillCode(buffer.data(), member.size);
        if (member.virus >= 0) {
            const VirusSignature& sig = g_signatures[member.virus];
            const std::size_t at = NextRandom() % (member.size - sig.cbPattern);
            std::memcpy(buffer.data() + at, sig.abPattern, sig.cbPattern);
        }
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.size));
        archive_entry_set_mtime(entry, 831211200, 0);  // 1996
        ok = archive_write_header(a, entry) == ARCHIVE_OK &&
             archive_write_data(a, buffer.data(), member.size) ==
                 static_cast<la_ssize_t>(member.size);
        archive_entry_free(entry);
        if (!ok) {
            Fail(a, path + "/" + member.name);
        }
    }
    if (archive_write_close(a) != ARCHIVE_OK) {
        ok = Fail(a, path);
    }
    archive_write_free(a);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const long archives = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (archives <= 0) {
        std::fprintf(stderr, "usage: make_zip_corpus DIR ARCHIVES\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 1;
    }
    std::vector<std::uint8_t> buffer(kMaxMember);
    Seed(19);
    for (long i = 0; i < archives; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/GAME%04ld.ZIP", i);
        if (!WriteArchive(folder + name, buffer)) {
            return 1;
        }
    }
    return 0;
}
