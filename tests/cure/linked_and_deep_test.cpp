// Files that the scan lists under more than one path, and files deeper than a path can reach.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/file_ops.h"
#include "platform/file_stamp.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

using LinkedFile = CureTest;

// A program cured in place is cured under every name: each row of it says so, and it counts
// once. A name outside the scanned tree sees the same cured file.
TEST_F(LinkedFile, CuredInPlaceUnderEveryRow) {
    const Bytes host = samples::CleanProgram(1500);
    const std::string first = Write("tree/a/GAME.COM", samples::InfectedCom(host));
    const std::string second = tree.str() + "/tree/b/SAME.COM";
    const std::string outside = tree.str() + "/OUTSIDE.COM";
    std::filesystem::create_directories(tree.path() / "tree/b");
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    ASSERT_EQ(link(first.c_str(), outside.c_str()), 0);
    const RowRef clean = ScannedRow(Write("tree/OK.COM", samples::CleanProgram(100)));
    const RowRef firstRow = ScannedRow(first);
    const RowRef secondRow = ScannedRow(second);

    Cure(secondRow);

    EXPECT_EQ(ReadFile(first), host);
    EXPECT_EQ(ReadFile(outside), host);
    EXPECT_EQ(StatusOf(*firstRow), kStatusCured);
    ExpectOutcome(secondRow, kStatusCured, 1, 0);
    EXPECT_EQ(StatusOf(*clean), kStatusOk);
}

// Folders opened one within the other, each name short, to a depth that no one path reaches.
class DeepTree {
  public:
    explicit DeepTree(const std::string& root) {
        levels_.emplace_back(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        path_ = root;
        rootLength_ = static_cast<std::uint32_t>(root.size() + 1);
        const std::string name(200, 'd');
        while (path_.size() <= PATH_MAX + 500) {
            EXPECT_EQ(mkdirat(levels_.back().get(), name.c_str(), 0755), 0);
            levels_.emplace_back(
                openat(levels_.back().get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += "/" + name;
        }
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;
    // Removes the folders from the bottom up, each through the one above it.
    ~DeepTree() {
        for (const std::string& file : files_) {
            unlinkat(levels_.back().get(), file.c_str(), 0);
        }
        const std::string name(200, 'd');
        for (std::size_t i = levels_.size() - 1; i > 0; --i) {
            unlinkat(levels_[i - 1].get(), name.c_str(), AT_REMOVEDIR);
        }
    }

    // Writes a file in the deepest folder; the row of it that a walk of the root would list.
    RowRef Write(const std::string& name, const Bytes& bytes) {
        const platform::UniqueFd file(
            openat(levels_.back().get(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        EXPECT_TRUE(platform::WriteAt(file.get(), bytes, 0));
        files_.push_back(name);
        auto row = std::make_shared<ResultRow>();
        row->path = path_ + "/" + name;
        const auto opened = platform::Examine(file.get());
        row->id = opened->id;
        row->origin = {opened->stamp, platform::StatusOf(Deepest())->id, rootLength_};
        return row;
    }
    int Deepest() const { return levels_.back().get(); }

  private:
    std::vector<platform::UniqueFd> levels_;
    std::vector<std::string> files_;
    std::string path_;
    std::uint32_t rootLength_ = 0;
};

using DeepFile = CureTest;

TEST_F(DeepFile, CuresLikeAnyOther) {
    DeepTree deep(tree.str());
    const Bytes host = samples::CleanProgram(900);
    const RowRef row = deep.Write("GAME.COM", samples::InfectedCom(host));
    row->result = RowResult::Infected(0);
    ASSERT_GT(row->path.size(), static_cast<std::size_t>(PATH_MAX));
    window.AddFileResult({0, row, std::nullopt, 1});
    scan.AddInfectedRow(row);

    Cure(row);

    Bytes cured(host.size());
    const platform::UniqueFd file(openat(deep.Deepest(), "GAME.COM", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(platform::ReadAt(file.get(), cured, 0));
    EXPECT_EQ(platform::StatusOf(file.get())->size, static_cast<std::int64_t>(host.size()));
    EXPECT_EQ(cured, host);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

}  // namespace
}  // namespace cure_testing
