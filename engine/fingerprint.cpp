/*
 * Derives the filters' lookup tables from the signature patterns on first use, then shares them
 * read-only.
 */
#include "engine/fingerprint.h"

namespace engine {

namespace {

FingerprintTables BuildTables() {
    FingerprintTables tables{};
    for (std::size_t k = 0; k < kFingerprintCount; ++k) {
        for (int i = 0; i < kVirusCount; ++i) {
            const std::uint8_t byte = g_signatures[i].abPattern[kFingerprintOffsets[k]];
            const auto bit = static_cast<SignatureSet>(1u << i);
            // OR keeps signatures that share a byte: were 0x3C common to 0 and 2, its entry would
            // be 5.
            tables.byByte[k][byte] |= bit;
            tables.byLowNibble[k][byte & 0x0F] |= bit;
            tables.byHighNibble[k][byte >> 4] |= bit;
            tables.bytes[k][static_cast<std::size_t>(i)] = byte;
        }
    }
    return tables;
}

}  // namespace

const FingerprintTables& Fingerprints() {
    static const FingerprintTables tables = BuildTables();
    return tables;
}

}  // namespace engine
