// CRC-32 (the IEEE polynomial of zip, PNG and Ethernet; "123456789" gives 0xCBF43926).
#pragma once

#include <cstdint>
#include <string_view>

namespace lk {

uint32_t crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace lk
