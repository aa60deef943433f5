// talmoro-demo-tree [--] FOLDER: writes a small tree of harmless sample programs into FOLDER (made
// if missing), one for each of the six signatures, a clean one and one in a subfolder, so that
// a scan and its cures can be tried out without any real virus.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "samples/dos_samples.h"
#include "samples/pe_samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kExitFailure = 2;

constexpr const char* kUsage =
    "usage: talmoro-demo-tree [--] FOLDER\n"
    "Writes harmless sample programs, infected and clean, into FOLDER.\n";

std::vector<std::pair<std::string, Bytes>> DemoFiles() {
    const samples::MzEntry entry{0x0010, 0x0000, 0x0800, 0x0040};
    const samples::CompanionPair companion =
        samples::CompanionInfected(samples::MzProgram(1500, entry));
    return {
        {"clean.exe", samples::MzProgram(2000, entry)},
        {"hello.com", samples::InfectedCom(samples::CleanProgram(900))},
        {"editor.com", samples::OverwrittenProgram(1)},
        {"notes.exe", samples::OverwrittenProgram(2)},
        {"PROG.EXE", companion.infected},
        {"PROG.OVL", companion.ovl},
        {"setup.exe", samples::InfectedMz(samples::MzProgram(1200, entry), entry)},
        {"viewer.exe", samples::InfectedPe().bytes},
        {"games/GAME.COM", samples::InfectedCom(samples::CleanProgram(1400))},
    };
}

// Writes one file; an error message on failure.
std::string WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return "cannot create " + file.parent_path().string() + ": " + error.message();
    }
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        const int cause = errno;
        return "cannot write " + file.string() +
               (cause != 0 ? ": " + std::string(std::strerror(cause)) : "");
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool help = !args.empty() && (args[0] == "--help" || args[0] == "-h");
    if (help && args.size() == 1) {
        std::cout << kUsage << std::flush;
        return std::cout ? 0 : kExitFailure;
    }
    // "--" ends the options, for a folder whose name starts with a dash.
    if (!args.empty() && args[0] == "--") {
        args.erase(args.begin());
    } else if (!help && !args.empty() && args[0].size() > 1 && args[0][0] == '-') {
        std::cerr << "talmoro-demo-tree: unknown option " << args[0] << "\n" << kUsage;
        return kExitFailure;
    }
    if (args.size() != 1 || args[0].empty()) {
        std::cerr << kUsage;
        return kExitFailure;
    }
    const std::filesystem::path folder = args[0];
    for (const auto& [name, bytes] : DemoFiles()) {
        const std::string error = WriteFile(folder / name, bytes);
        if (!error.empty()) {
            std::cerr << "talmoro-demo-tree: " << error << "\n";
            return kExitFailure;
        }
    }
    std::cout << "Demo tree written to " << folder.string() << "\n";
    return 0;
}
