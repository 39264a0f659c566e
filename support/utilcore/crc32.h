// CRC-32 of ISO 3309 / RFC 1952 (the gzip and PNG checksum, polynomial
// 0x04C11DB7 reflected): one implementation for every caller, the gzip
// codec's trailer check and the saved data set's voxel and header checks
// among them.
#pragma once

#include <cstddef>
#include <cstdint>

// [any thread] The CRC continued from `crc` (0 to start) over `length`
// bytes: by carry-less multiplication where the processor has it, by table
// otherwise. The same value either way.
[[nodiscard]] uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t length);
// [any thread] The same by table alone, whatever the processor.
[[nodiscard]] uint32_t Crc32_Table(uint32_t crc, const uint8_t* data, std::size_t length);
// [any thread] The CRC of `length` bytes with the `skip` bytes at `at` left
// out, as if they were not there: how a text carries a checksum of itself,
// the token that holds it left out. `at` + `skip` is at most `length`.
[[nodiscard]] uint32_t Crc32_Around(const uint8_t* data, std::size_t length, std::size_t at, std::size_t skip);
