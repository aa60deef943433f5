/*
 * Writes archives into memory with libarchive's writer. Both builders create a writer, choose its
 * format, open it with `Append` as the write callback, write the members, and close it before they
 * return `out`. A failed call is recorded with EXPECT rather than thrown, so the building goes on
 * and the calling test is marked as failed.
 */
#include "tests/inside/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <memory>

namespace inside_testing {

namespace {

// libarchive calls this with each block of output; `data` is the `&out` given to
// archive_write_open. Returning the full length says that the whole block was taken.
la_ssize_t Append(archive*, void* data, const void* buffer, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    static_cast<Bytes*>(data)->insert(static_cast<Bytes*>(data)->end(), bytes, bytes + length);
    return static_cast<la_ssize_t>(length);
}

using WriterPtr = std::unique_ptr<archive, decltype(&archive_write_free)>;
using EntryPtr = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

EntryPtr NewEntry(const std::string& name, const Bytes& bytes) {
    EntryPtr entry(archive_entry_new(), &archive_entry_free);
    archive_entry_copy_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size has to be known before the header is written: formats such as ustar store it ahead
    // of the data.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    return entry;
}

void WriteMember(archive* a, archive_entry* entry, const Bytes& bytes) {
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, bytes.data(), bytes.size()),
              static_cast<la_ssize_t>(bytes.size()))
        << archive_error_string(a);
}

}  // namespace

Bytes BuildArchive(const ArchiveForm& form, const std::vector<Member>& members) {
    Bytes out;
    const WriterPtr writer(archive_write_new(), &archive_write_free);
    archive* a = writer.get();
    EXPECT_EQ(archive_write_set_format_by_name(a, form.format.c_str()), ARCHIVE_OK);
    if (!form.filter.empty()) {
        EXPECT_EQ(archive_write_add_filter_by_name(a, form.filter.c_str()), ARCHIVE_OK);
    }
    if (!form.options.empty()) {
        EXPECT_EQ(archive_write_set_options(a, form.options.c_str()), ARCHIVE_OK)
            << archive_error_string(a);
        // Set for any options, also those that encrypt nothing, such as "zip:compression=store";
        // it matters only where a member is encrypted.
        archive_write_set_passphrase(a, "secret");
    }
    // Small archives are written as they are, not padded to tar's 10 KiB records.
    archive_write_set_bytes_in_last_block(a, 1);
    EXPECT_EQ(archive_write_open(a, &out, nullptr, &Append, nullptr), ARCHIVE_OK);
    for (const Member& member : members) {
        // The temporary entry lives until the end of this statement, so the raw pointer stays
        // valid throughout the call.
        WriteMember(a, NewEntry(member.name, member.bytes).get(), member.bytes);
    }
    // Closing flushes what the filter still buffers and writes the archive's end, such as ZIP's
    // central directory, through `Append`. `out` is complete only after this.
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
    return out;
}

Bytes BuildSparseTar(const std::string& name, const Bytes& bytes,
                     const std::vector<std::pair<std::size_t, std::size_t>>& stored) {
    Bytes out;
    const WriterPtr writer(archive_write_new(), &archive_write_free);
    archive* a = writer.get();
    EXPECT_EQ(archive_write_set_format_pax(a), ARCHIVE_OK);
    EXPECT_EQ(archive_write_open(a, &out, nullptr, &Append, nullptr), ARCHIVE_OK);
    const EntryPtr entry = NewEntry(name, bytes);
    for (const auto& [offset, length] : stored) {
        // Names a part that holds data; what lies between the parts is a hole. {0, 1010} and
        // {1011, 2989} leave byte 1010 of 4000 as one. The parts must be added before the header
        // is written, as it carries their map.
        archive_entry_sparse_add_entry(entry.get(), static_cast<la_int64_t>(offset),
                                       static_cast<la_int64_t>(length));
    }
    // The writer is given every byte and leaves out those of the holes.
    WriteMember(a, entry.get(), bytes);
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
    return out;
}

}  // namespace inside_testing
